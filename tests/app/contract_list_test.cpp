// The operation list the interface's contract is checked against: the kind
// of each argument and answer as the binding table records it.
#include "app/contract_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/psi_result.h"

namespace orlu {
namespace {

struct Widget {
  std::int64_t id = 0;
};
void from_json(const Json& j, Widget& w) { w.id = j.value("id", std::int64_t{0}); }
void to_json(Json& j, const Widget& w) { j = Json{{"id", w.id}}; }

TEST(ContractList, ArgumentAndAnswerKinds) {
  BindingTable t;
  t.bind("Typed", [](std::int64_t, int, double, bool, std::string, std::vector<std::string>, Widget,
                     std::vector<Widget>, std::optional<std::int64_t>, Json) { return Result<Widget>(Widget{}); });
  t.bind("Envelope", [](std::int64_t) { return PsiResult::ok(""); });
  t.bind("Done", []() -> Status { return {}; });
  t.bind("Flag", [] { return true; });
  t.bind("Nothing", [](std::string) {});
  t.add("Raw", kAnyArguments, [](const Json& args) { return args; });
  t.add("RawPair", 2, [](const Json&) { return Json(); });

  const Json list = contract_list(t.operations());
  const Json& ops = list.at("operations");
  EXPECT_EQ(ops.at("Typed"), (Json{{"args",
                                    {"integer", "integer", "number", "boolean", "string", "array<string>", "Widget",
                                     "array<Widget>", "optional<integer>", "json"}},
                                   {"result", "envelope"}}));
  // A typed result and the envelope itself read the same: the wire answer is one shape.
  EXPECT_EQ(ops.at("Envelope").at("result"), "envelope");
  EXPECT_EQ(ops.at("Done"), (Json{{"args", Json::array()}, {"result", "envelope"}}));
  EXPECT_EQ(ops.at("Flag").at("result"), "raw boolean");
  EXPECT_EQ(ops.at("Nothing"), (Json{{"args", {"string"}}, {"result", "none"}}));
  EXPECT_EQ(ops.at("Raw"), (Json{{"args", "any"}, {"result", "raw"}}));
  EXPECT_EQ(ops.at("RawPair"), (Json{{"args", {"json", "json"}}, {"result", "raw"}}));
  EXPECT_TRUE(list.at("modules").is_object());

  // Registering a name again as a raw handler forgets the typed description.
  t.add("Typed", 1, [](const Json&) { return Json(); });
  EXPECT_EQ(contract_list(t.operations()).at("operations").at("Typed"), (Json{{"args", {"json"}}, {"result", "raw"}}));
}

}  // namespace
}  // namespace orlu
