// The digital actions say what sort of failure they met: a caller deciding
// on the kind must not find a missing record told as a refusal, or the
// database's failure told as the caller's mistake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "industry/digital/actions.h"
#include "industry/digital/assembly.h"
#include "industry/digital/bom_templates.h"
#include "industry/digital/document_fixture.h"
#include "industry/digital/documents.h"
#include "industry/digital/peer_transfers.h"
#include "industry/digital/price_history.h"
#include "industry/digital/serials.h"
#include "industry/digital/trade_ins.h"

namespace orlu::industry::digital {
namespace {

// The fixture adds only error_of to the shared digital document base, and every check below
// compares an Error's kind and, where one is given, its message.
class DigitalFailureKinds : public orlu::testing::DigitalDocumentTest {
 protected:
  // The error of a typed action that must fail.
  template <class T>
  Error error_of(const Result<T>& r) {
    // An unexpected success is recorded as a test failure here.
    EXPECT_FALSE(r.has_value());
    // On a success a default Error is handed back, so r.error() is only read from a failed result
    // and the caller's kind check then fails.
    return r ? Error{} : r.error();
  }
};

TEST_F(DigitalFailureKinds, EachRefusalCarriesItsKind) {
  product(1, "主板");
  // The order is inserted at status 2, so completing it meets a state refusal rather than a
  // missing record.
  const std::int64_t assembled =
      exec("INSERT INTO assembly_order (order_no, assembly_date, status) VALUES ('ZZ1', '2026-03-15', 2)");
  // This is a completed outgoing sale, not a borrowing, so returning it is refused by its type,
  // while id 99 below names no transfer at all.
  const std::int64_t sold = exec(
      "INSERT INTO peer_transfer (order_no, direction, peer_name, transfer_type, transfer_date, status) "
      "VALUES ('DH1', 'out', '华强店', 'sale', '2026-03-15', 2)");

  // An empty message skips the message check, and what labels the trace.
  struct Case {
    std::string what;
    std::function<Error()> run;
    ErrorKind kind;
    std::string message;
  };
  // An entry's refusal of what it cannot read.
  auto entry_error = [this](const std::string& action, const std::string& params) {
    return error_of(handle_action(db(), action, params));
  };
  // Several pairs share one text but differ in kind. The missing transfer is not_found while the
  // sale is refused, both under the same message. The completed assembly is refused, while
  // claim_status moving it from 1 to 2, on a row already at 2, is a conflict with the same text.
  const std::vector<Case> cases = {
      {"unreadable strict parameters", [&] { return entry_error("SaveBomTemplate", "not json"); },
       ErrorKind::invalid_input, ""},
      {"unreadable short parameters", [&] { return entry_error("BatchCreateSN", "not json"); },
       ErrorKind::invalid_input, "参数解析失败"},
      {"an action on no record", [&] { return entry_error("CompleteAssembly", "{}"); }, ErrorKind::invalid_input,
       "无效ID"},
      {"an unknown action", [&] { return entry_error("NoSuchAction", "{}"); }, ErrorKind::not_found,
       "未知方法: NoSuchAction"},
      {"a template without a name", [&] { return error_of(save_bom_template(db(), BomTemplate{.name = ""})); },
       ErrorKind::invalid_input, "模板名称不能为空"},
      {"a template that is gone", [&] { return error_of(get_bom_template_detail(db(), {.id = 99})); },
       ErrorKind::not_found, "模板不存在"},
      {"a saved template that is gone",
       [&] { return error_of(save_bom_template(db(), BomTemplate{.id = 99, .name = "x"})); }, ErrorKind::not_found,
       "模板不存在"},
      {"a completed assembly", [&] { return error_of(complete_assembly(db(), {.id = assembled})); }, ErrorKind::refused,
       "只有草稿状态可以完成"},
      {"an empty serial search", [&] { return error_of(search_sn(db(), {})); }, ErrorKind::invalid_input,
       "请输入序列号/IMEI"},
      {"a batch for no product", [&] { return error_of(batch_create_sn(db(), {.sn_list = {"A"}})); },
       ErrorKind::invalid_input, "商品ID和SN列表不能为空"},
      {"a price without a product", [&] { return error_of(record_price(db(), {.price = 3})); },
       ErrorKind::invalid_input, "商品ID和价格不能为空"},
      {"a return of a transfer that is gone", [&] { return error_of(return_peer_transfer(db(), {.id = 99})); },
       ErrorKind::not_found, "只有借调类型可以归还"},
      {"a return of a sale", [&] { return error_of(return_peer_transfer(db(), {.id = sold})); }, ErrorKind::refused,
       "只有借调类型可以归还"},
      {"a trade-in paid in no known way",
       [&] { return error_of(save_trade_in_order(db(), TradeInOrder{.pay_method = "shells"})); },
       ErrorKind::invalid_input, "无效的支付方式，请在基础数据→支付方式中维护"},
      {"a trade-in that is gone",
       [&] { return error_of(save_trade_in_order(db(), TradeInOrder{.id = 99, .pay_method = "cash"})); },
       ErrorKind::not_found, "以旧换新单不存在"},
      // The guard that lets one of two completions through.
      {"a completion that lost the race",
       [&] { return error_of(claim_status(db(), "assembly_order", assembled, 1, 2, "只有草稿状态可以完成")); },
       ErrorKind::conflict, "只有草稿状态可以完成"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each thunk runs inside its SCOPED_TRACE, so a failing expectation names its case.
    const Error e = c.run();
    EXPECT_EQ(e.kind, c.kind);
    if (!c.message.empty()) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

TEST_F(DigitalFailureKinds, AFailedBatchStaysTheDatabasesFailure) {
  product(5, "手机");
  // Inserts into sn_tracking with sn 'BAD' now fail with the text 'refused by test', which the
  // message below carries.
  refuse_inserts("sn_tracking", "sn", "BAD");
  // "A" comes before "BAD", yet the expected text says no serial was recorded, so the insert of
  // "A" does not survive the failure.
  auto batch = batch_create_sn(db(), {.product_id = 5, .sn_list = {"A", "BAD"}});
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error().kind, ErrorKind::storage);
  // user_text puts the action's own wording in front of the database's message.
  EXPECT_EQ(user_text(batch.error()), "录入失败，未录入任何序列号：refused by test");
}

}  // namespace
}  // namespace orlu::industry::digital
