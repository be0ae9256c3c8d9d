// One line of the local SDK protocol, as the endpoint handles it: decoded,
// dispatched to the program's actions on an open book, and the response
// encoded. Every line answers one well-formed JSON response with the
// request's id and a success flag; a failure carries an error text.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "fuzz_book.h"
#include "fuzz_target.h"
#include "network/psi_sdk_drafts.h"
#include "network/psi_sdk_server.h"

namespace {

orlu::PsiSDKServer& server() {
  static orlu::PsiSDKServer s{orlu::PsiSDKServer::Options{}};
  return s;
}

void check_response(const std::string& text) {
  ORLU_FUZZ_CHECK(text.find('\n') == std::string::npos);
  orlu::Json back = orlu::Json::parse(text, nullptr, false);
  ORLU_FUZZ_CHECK(!back.is_discarded() && back.is_object());
  ORLU_FUZZ_CHECK(back.contains("id") && back["id"].is_string());
  ORLU_FUZZ_CHECK(back.contains("success") && back["success"].is_boolean());
  if (!back["success"].get<bool>()) ORLU_FUZZ_CHECK(back.contains("error") && back["error"].is_string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orlu::fuzz::open_fuzz_book("sdk");
  server().Register("psi.ping",
                    [](const std::optional<orlu::Json>&) -> orlu::Result<orlu::Json> { return orlu::psiSdkPing(); });
  server().Register("psi.sales.draft.create", orlu::psiSdkCreateSalesDraft);
  server().Register("psi.purchase.draft.create", orlu::psiSdkCreatePurchaseDraft);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto req = orlu::decode_sdk_request(line);
  orlu::PsiSDKResponse response;
  if (!req) {
    ORLU_FUZZ_CHECK(!req.error().message.empty());
    response = {"", false, nullptr, "invalid JSON: " + req.error().message};
  } else {
    response = server().dispatch(req->id, req->action, req->payload);
    ORLU_FUZZ_CHECK(response.id == req->id);
    if (!response.success) ORLU_FUZZ_CHECK(!response.error.empty());
  }
  // A response that cannot be encoded would leave the client waiting.
  std::string text;
  try {
    text = orlu::encode_sdk_response(response);
  } catch (const std::exception&) {
    orlu::fuzz::violated("a response that cannot be encoded");
  }
  check_response(text);
  orlu::fuzz::check_book_every(500);
  return 0;
}
