#pragma once
// Events the core publishes once a document operation has committed, for the
// follow-ups of features above the core (membership, commission, contacts)
// that the core does not know by name.
//
// Subscribers are installed once at start-up, before any bound call runs,
// and run in the order they were installed, on the calling thread. A
// subscriber answers a warning ("" for none), which the operation appends to
// its answer behind "；", or an error, which is logged and changes nothing:
// the document has committed and stays as it is. Subscribers open their own
// transactions where they write.
//
//   core::DocumentSubscriber membership{"membership"};
//   membership.on_order = [](db::Database& db, const core::OrderEvent& e) -> core::EventReply { ... };
//   core::install_document_subscribers({std::move(membership)});
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace orlu::core {

// kPaymentsChanged: payments of a sales order were added (a single or a
// combined payment) or one was deleted; its commission follows.
enum class OrderChange { kSaved, kApproved, kUnapproved, kDeleted, kPaymentsChanged };

// A purchase or sales order after its save, approval, unapproval or deletion,
// or after a change of its payments.
struct OrderEvent {
  std::string_view kind;  // "purchase" or "sales"
  OrderChange change = OrderChange::kSaved;
  std::int64_t id = 0;
  // Of a deleted sales order, read inside the deletion: its member (0 for
  // none) and number.
  std::int64_t member_id = 0;
  std::string order_no;
};

// A partner after its save, with the contact fields it was saved with and
// its tags (its type names, then "psi").
struct PartnerSaved {
  std::int64_t id = 0;
  std::string contact;
  std::string name;
  std::string phone;
  std::string address;
  std::string remark;
  std::vector<std::string> tags;
};

// A master row (category, unit, brand, pay method, warehouse, partner or
// partner type) after its deletion.
struct MasterRowDeleted {
  std::string_view table;
  std::int64_t id = 0;
};

// A warning for the operation's answer ("" for none), or a failure for the log.
using EventReply = Result<std::string>;

// One follow-up; a callable left empty does not take part.
struct DocumentSubscriber {
  std::string name;  // names the subscriber in the log
  std::function<EventReply(db::Database&, const OrderEvent&)> on_order;
  std::function<EventReply(const PartnerSaved&)> on_partner_saved;
  std::function<EventReply(db::Database&, const MasterRowDeleted&)> on_master_row_deleted;
};

// Replaces the installed subscribers; safe while calls are under way (a
// publication in progress finishes with the list it started with).
void install_document_subscribers(std::vector<DocumentSubscriber> subscribers);

// Adds one subscriber behind the installed ones for the life of the object
// and puts the earlier list back afterwards; for tests.
class ScopedDocumentSubscriber {
 public:
  explicit ScopedDocumentSubscriber(DocumentSubscriber subscriber);
  ~ScopedDocumentSubscriber();
  ScopedDocumentSubscriber(const ScopedDocumentSubscriber&) = delete;
  ScopedDocumentSubscriber& operator=(const ScopedDocumentSubscriber&) = delete;

 private:
  std::shared_ptr<const std::vector<DocumentSubscriber>> earlier_;
};

// The publications the core makes after a commit. Each runs the subscribers
// in order and answers their warnings, each behind "；" ("" when none), for
// the caller to append to its answer.
namespace events {
std::string publish(db::Database& db, const OrderEvent& event);
std::string publish(const PartnerSaved& event);
std::string publish(db::Database& db, const MasterRowDeleted& event);
}  // namespace events

}  // namespace orlu::core
