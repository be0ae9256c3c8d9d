#include "sync/merchant_name.h"

#include <cstddef>
#include <string_view>

#include "cloud/auth.h"

namespace orlu::sync {

namespace {

constexpr const char* kFallbackName = "商家";

// Where the last `count` UTF-8 characters of `text` begin; npos when it has
// fewer.
std::size_t last_chars_start(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = text.size(); i > 0; --i) {
    // A byte that does not continue a character starts one.
    if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80 && ++seen == count) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string getMerchantName() {
  auto session = cloud::check_session();
  if (!session || !session->user) return kFallbackName;
  const auto& user = *session->user;
  if (!user.nick_name.empty()) return user.nick_name;
  const std::size_t start = last_chars_start(user.phone, 4);
  if (start != std::string_view::npos) return std::string(kFallbackName) + " " + user.phone.substr(start);
  return kFallbackName;
}

}  // namespace orlu::sync
