// After-commit document events: subscribers run in their order, warnings
// extend the operation's answer, and a subscriber that fails is logged and
// leaves the committed document as it is.
#include "core/documents/document_events.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "base/config_dir.h"
#include "base/files.h"
#include "core/master_data/warehouses.h"
#include "core/orders/purchase_orders.h"
#include "support/binding_fixture.h"
#include "support/order_fixture.h"
#include "support/typed_result.h"

namespace orlu::core {
namespace {

using testing::error_text;
using testing::purchase_line;
using testing::purchase_order;
using testing::succeeded;

// Order-book fixture with the master-data bindings registered, so call() can reach
// PsiDeletePayMethod; seen_ collects what each recorder observes.
class DocumentEvents : public testing::WithBindings<testing::OrderBookTest, register_master_data_bindings> {
 protected:
  // Everything the application log holds so far, all days together.
  std::string log_text() {
    std::string all;
    const auto logs = psiConfigDir() / "logs";
    if (!std::filesystem::exists(logs)) return all;
    // Every file in the logs folder is appended in directory order, which is unspecified, so the
    // tests only search the joined text.
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
      if (auto text = read_file(entry.path())) all += *text;
    }
    return all;
  }

  // A subscriber that records the events it sees under `name` and answers `reply`.
  DocumentSubscriber recorder(const std::string& name, std::function<EventReply()> reply) {
    DocumentSubscriber s{name};
    // Records name, document kind and the change as a number; the test expects 0 after a save and
    // 3 after a delete.
    s.on_order = [this, name, reply](db::Database&, const OrderEvent& e) -> EventReply {
      seen_.push_back(name + " " + std::string(e.kind) + " " + std::to_string(static_cast<int>(e.change)));
      return reply();
    };
    s.on_master_row_deleted = [this, name, reply](db::Database& d, const MasterRowDeleted& e) -> EventReply {
      // The count runs on the database handed to the handler, so 0 shows the deleted row is
      // already gone when subscribers run. The query is on pay_method whatever table the event
      // names.
      auto row = d.QueryRow("SELECT COUNT(*) FROM pay_method WHERE id = ?", {e.id});
      seen_.push_back(name + " " + std::string(e.table) + " rows=" + std::to_string((*row)->get_int(0)));
      return reply();
    };
    return s;
  }

  std::vector<std::string> seen_;
};

TEST_F(DocumentEvents, SubscribersInOrderWarningsJoinedFailuresOnlyLogged) {
  struct Case {
    const char* name;
    std::function<EventReply()> reply;
  };
  // A warning, a failed result, a thrown exception, an empty warning and a second warning. Only
  // the two non-empty warnings join the answer, each led by "；". The failure and the exception are
  // logged under the subscriber's name and the event.
  const std::vector<Case> cases = {
      {"甲", [] { return EventReply(std::string("提醒一")); }},
      {"乙", [] { return EventReply(fail("规则错误")); }},
      {"丙", []() -> EventReply { throw std::runtime_error("意外"); }},
      {"丁", [] { return EventReply(std::string()); }},
      {"戊", [] { return EventReply(std::string("提醒二")); }},
  };
  std::vector<std::unique_ptr<ScopedDocumentSubscriber>> installed;
  for (const auto& c : cases)
    installed.push_back(std::make_unique<ScopedDocumentSubscriber>(recorder(c.name, c.reply)));
  // A subscriber with no handlers set is passed over for both kinds of event.
  DocumentSubscriber silent{"silent"};  // takes part in nothing
  installed.push_back(std::make_unique<ScopedDocumentSubscriber>(std::move(silent)));

  const std::int64_t warehouse = add_warehouse("主仓");
  const std::int64_t product = add_product("X");
  auto saved = save_purchase_order(db(), purchase_order(warehouse, {purchase_line(product, 2, 5)}));
  ASSERT_TRUE(succeeded(saved));
  EXPECT_EQ(saved->warnings, "；提醒一；提醒二");
  const std::int64_t id = saved->row.id;

  EXPECT_EQ(warnings_of(delete_purchase_order(db(), id)), "；提醒一；提醒二");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchase_order WHERE id = ?", {id}).as_int(), 0) << "the deletion stands";
  // All five recorders see both events in the order they were installed; the failing and throwing
  // ones do not stop those after them.
  EXPECT_EQ(seen_, (std::vector<std::string>{"甲 purchase 0", "乙 purchase 0", "丙 purchase 0", "丁 purchase 0",
                                             "戊 purchase 0", "甲 purchase 3", "乙 purchase 3", "丙 purchase 3",
                                             "丁 purchase 3", "戊 purchase 3"}));
  const std::string log = log_text();
  EXPECT_NE(log.find("[events] 乙 failed after purchase order deleted: 规则错误"), std::string::npos) << log;
  EXPECT_NE(log.find("[events] 丙 failed after purchase order deleted: 意外"), std::string::npos) << log;

  // Once the scoped subscribers are gone, nothing extends the answer.
  while (!installed.empty()) installed.pop_back();  // the newest first
  // With every subscriber removed, deleting the same id again carries an empty warning text.
  EXPECT_EQ(warnings_of(delete_purchase_order(db(), id)), "");
}

TEST_F(DocumentEvents, MasterRowDeletedAfterTheDeletionHasCommitted) {
  ScopedDocumentSubscriber subscribed(recorder("甲", [] { return EventReply(std::string()); }));
  const std::int64_t id = exec("INSERT INTO pay_method (name, status) VALUES ('代金券', 1)");
  // The deletion goes through the binding layer and still publishes exactly one event.
  EXPECT_EQ(call("PsiDeletePayMethod", Json::array({id}))["message"], "已删除");
  EXPECT_EQ(seen_, (std::vector<std::string>{"甲 pay_method rows=0"}));

  // A refused deletion publishes nothing.
  seen_.clear();
  // The default warehouse is chosen because deleting it is refused before anything is committed.
  const std::int64_t main = scalar("SELECT id FROM warehouse WHERE is_default = 1").as_int();
  EXPECT_EQ(error_text(delete_warehouse(db(), main)), "默认仓库不能删除，请先指定其它仓库为默认");
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace orlu::core
