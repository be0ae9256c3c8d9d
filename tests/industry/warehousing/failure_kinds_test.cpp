// The kind each warehousing action gives its failures, beside the text the
// user reads: a caller decides on the kind, never on the wording.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "industry/action_answer.h"
#include "industry/warehousing/lease.h"
#include "industry/warehousing/locations.h"
#include "industry/warehousing/move.h"
#include "industry/warehousing/pick.h"
#include "industry/warehousing/task_fixture.h"
#include "industry/warehousing/warehousing.h"

namespace orlu::testing {
namespace {

namespace wh = industry::warehousing;

// Fixture over TaskTest with two helpers: one turns a failed typed action into its Error, and one
// builds parameter records the way an action's entry parses them. With these, each case can call
// the typed functions directly.
class WarehousingFailureKinds : public TaskTest {
 protected:
  // The error of a typed action that should fail.
  template <class R>
  Error error_of(const R& r) {
    EXPECT_FALSE(r.has_value());
    // When the action succeeds against expectation, an empty Error comes back so the case keeps
    // running; the EXPECT_FALSE above has already recorded the failure.
    return r ? Error{} : r.error();
  }
  // An action's parameter record, read from `j` as its entry reads it.
  template <class P>
  P record(const Json& j) {
    // The record is read from the JSON text by the same strict rule the action's entry uses,
    // rather than being filled in by hand.
    auto read = industry::read_by_rule<P>(industry::kStrict, to_text(j));
    EXPECT_TRUE(read) << read.error().message;
    // After a failed read a default P comes back, so the case goes on and fails at the action
    // instead of stopping here.
    return read ? *read : P{};
  }
};

TEST_F(WarehousingFailureKinds, EachRefusalCarriesItsKind) {
  // A confirmed move, a pick list already cancelled and a lease numbered "LS1".
  auto move = wh::saveMove(
      db(), record<wh::Move>({{"move_type", "putaway"},
                              {"items", {{{"product_id", apple_}, {"to_location_id", boxes_[0]}, {"quantity", 2}}}}}));
  // This putaway of 2 into boxes_[0] is the stock that the shortage case below tries to take 5
  // from.
  ASSERT_TRUE(move) << move.error().message;
  // After this confirmation, the second-confirmation and deletion cases below meet a move that is
  // already confirmed.
  ASSERT_TRUE(wh::confirmMove(db(), record<wh::IdParams>({{"id", move->id}})));
  auto pick =
      wh::createPick(db(), record<wh::CreateTaskParams>({{"items", {{{"product_id", apple_}, {"quantity", 1}}}}}));
  ASSERT_TRUE(pick) << pick.error().message;
  // Cancelled once here, so the cancel case below meets a list that is no longer open.
  ASSERT_TRUE(wh::cancelPick(db(), record<wh::IdParams>({{"id", pick->id}})));
  const auto partner = exec("INSERT INTO partner (code, name) VALUES ('C001', '鲜果商行')");
  // From here on the number LS1 is taken, which the duplicate-number case relies on.
  ASSERT_TRUE(
      wh::saveLease(db(), record<wh::Lease>({{"partner_id", partner}, {"fee_mode", "flat"}, {"lease_no", "LS1"}})));

  struct Case {
    const char* what;
    std::function<Error()> run;
    ErrorKind kind;
    std::string message;
  };
  // Each case pairs an action that must fail with the ErrorKind a caller branches on and the exact
  // user text. An empty message means only the parse-failure prefix is checked, because the rest
  // of that text comes from the JSON parser.
  const Case cases[] = {
      {"a text that is not JSON",
       [&] { return error_of(wh::WarehousingPlugin{}.HandleAction(db(), "SaveLocation", "{")); },
       ErrorKind::invalid_input, ""},
      {"a missing id", [&] { return error_of(wh::getMove(db(), wh::IdParams{})); }, ErrorKind::invalid_input,
       "缺少 ID"},
      {"a move that does not exist",
       [&] {
         // 99999 is far beyond any id made above.
         return error_of(wh::getMove(db(), record<wh::IdParams>({{"id", 99999}})));
       },
       ErrorKind::not_found, "移库单不存在"},
      {"a second confirmation",
       [&] {
         // Confirming the same move again is a conflict, not a refusal.
         return error_of(wh::confirmMove(db(), record<wh::IdParams>({{"id", move->id}})));
       },
       ErrorKind::conflict, "该移库单已确认,请勿重复操作"},
      {"deleting a confirmed move",
       [&] {
         // Deleting a confirmed move is kind refused, which differs from the conflict of
         // confirming it twice.
         return error_of(wh::deleteMove(db(), record<wh::IdParams>({{"id", move->id}})));
       },
       ErrorKind::refused, "已确认的移库单不可删除"},
      {"deleting a node with children",
       [&] {
         return error_of(wh::deleteLocation(db(), record<wh::IdParams>({{"id", shelf_}})));
       },
       ErrorKind::conflict, "该节点下还有子节点,请先删除子节点"},
      {"a lease number in use",
       [&] {
         return error_of(wh::saveLease(
             db(), record<wh::Lease>({{"partner_id", partner}, {"fee_mode", "flat"}, {"lease_no", "LS1"}})));
       },
       ErrorKind::conflict, "租约编号已存在：LS1"},
      {"cancelling a cancelled list",
       [&] {
         return error_of(wh::cancelPick(db(), record<wh::IdParams>({{"id", pick->id}})));
       },
       ErrorKind::refused, "仅未完成的拣货单可取消"},
      {"cancelling a list that does not exist",
       [&] {
         return error_of(wh::cancelPick(db(), record<wh::IdParams>({{"id", 99999}})));
       },
       ErrorKind::not_found, "拣货单不存在"},
      {"more stock than a cell holds",
       [&] {
         // Saving a pick of 5 succeeds; the shortage only shows at confirmation, when boxes_[0]
         // holds the 2 put away in setup.
         auto out = wh::saveMove(
             db(), record<wh::Move>(
                       {{"move_type", "pick"},
                        {"items", {{{"product_id", apple_}, {"from_location_id", boxes_[0]}, {"quantity", 5}}}}}));
         EXPECT_TRUE(out) << out.error().message;
         // If the save failed, id 0 is sent so the case still yields an error instead of reading
         // an empty result.
         return error_of(wh::confirmMove(db(), record<wh::IdParams>({{"id", out ? out->id : 0}})));
       },
       ErrorKind::refused, fmt::format("货位库存不足:商品#{} 批次[] 来源货位#{} 现存 2,需出 5", apple_, boxes_[0])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each lambda runs only here, after all setup, and the cases run in array order.
    const Error e = c.run();
    EXPECT_EQ(e.kind, c.kind);
    // None of these refusals may be marked as coming from the database; that flag belongs to
    // storage failures like the one in the next test.
    EXPECT_FALSE(e.from_database);
    if (c.message.empty()) EXPECT_TRUE(e.message.starts_with("参数解析失败: ")) << e.message;
    else EXPECT_EQ(e.message, c.message);
  }
}

// Dropping both move tables makes listMoves fail inside the database itself. That failure must
// come out as kind storage with from_database set.
TEST_F(WarehousingFailureKinds, ADatabaseFailureIsStorage) {
  exec("DROP TABLE wh_move_item");
  exec("DROP TABLE wh_move");
  const Error e = error_of(wh::listMoves(db(), wh::MoveFilter{}));
  EXPECT_EQ(e.kind, ErrorKind::storage);
  EXPECT_TRUE(e.from_database);
  // user_text puts the fixed storage wording in front of the database's own text.
  EXPECT_EQ(user_text(e), "数据库操作失败: no such table: wh_move");
}

}  // namespace
}  // namespace orlu::testing
