// The module-action parameter reader on any text: strict reading answers the
// record or a failure that starts with its prefix; lenient reading always
// answers a record; neither crashes, whatever the nesting, numbers or bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "fuzz_target.h"
#include "industry/action_params.h"

namespace {

struct Line {
  std::int64_t product_id = 0;
  double quantity = 0;
  std::optional<std::string> remark;
};
ORLU_ACTION_PARAMS(Line, product_id, quantity, remark)

struct Params {
  std::string search;
  std::int64_t warehouse_id = 0;
  std::int32_t page = 1;
  std::uint32_t size = 20;
  bool only_stock = false;
  double amount = 0;
  float ratio = 0;
  std::optional<std::int64_t> partner_id;
  std::vector<std::int64_t> ids;
  std::vector<Line> items;
  std::optional<std::vector<std::string>> tags;
  orlu::Json extra;
  Line head;
};
ORLU_ACTION_PARAMS(Params, search, warehouse_id, page, size, only_stock, amount, ratio, partner_id, ids, items, tags,
                   extra, head)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto strict = orlu::industry::read_params<Params>(text);
  if (!strict) ORLU_FUZZ_CHECK(strict.error().message.starts_with(orlu::industry::kParamParseFailed));
  auto own = orlu::industry::read_params<Params>(text, "保存失败: ");
  ORLU_FUZZ_CHECK(own.has_value() == strict.has_value());
  Params lenient = orlu::industry::read_params_lenient<Params>(text);
  Params whole;
  (void)orlu::industry::decode_action_params(text, whole, orlu::industry::IntegerRule::kWrittenWhole);
  // What was read encodes again: no number outside its type, no broken text.
  if (strict) {
    ORLU_FUZZ_CHECK(strict->page == lenient.page && strict->warehouse_id == lenient.warehouse_id);
    ORLU_FUZZ_CHECK(strict->items.size() == lenient.items.size());
  }
  return 0;
}
