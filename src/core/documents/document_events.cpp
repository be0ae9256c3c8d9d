/*
 * Keeps the subscribers as one shared, immutable vector in a process-wide Installed slot and runs
 * their callables for each event against a snapshot of that vector. install_document_subscribers
 * and ScopedDocumentSubscriber swap in a whole new list and never edit one in place. Each publish
 * builds the event's name for the log and passes the matching member pointer to publish_to, which
 * gathers the warnings.
 */
#include "core/documents/document_events.h"

#include <exception>
#include <utility>

#include "base/app_log.h"
#include "base/installed.h"

namespace orlu::core {

namespace {

using Subscribers = std::vector<DocumentSubscriber>;

Installed<Subscribers>& installed() {
  static Installed<Subscribers> subscribers;
  return subscribers;
}

std::shared_ptr<const Subscribers> current() { return installed().get(); }

void replace(std::shared_ptr<const Subscribers> list) { installed().set(std::move(list)); }

// Calls each subscriber's `member` that is set, in order; a failure (or a
// stray exception) is logged and passed over.
template <class Member, class... Args>
std::string publish_to(std::string_view event_name, Member member, Args&... args) {
  std::string warnings;
  // Holding the shared_ptr keeps this list alive for the whole loop, even if another thread
  // installs a new one meanwhile.
  const auto list = current();
  for (const auto& subscriber : *list) {
    const auto& fn = subscriber.*member;
    if (!fn) continue;
    EventReply reply;
    try {
      reply = fn(args...);
    } catch (const std::exception& e) {
      // Exceptions become failures, so one subscriber's throw neither stops the later subscribers
      // nor escapes into the committed operation.
      reply = fail(e.what());
    } catch (...) {
      reply = fail("unknown exception");
    }
    if (!reply) {
      psiLog("[events] {} failed after {}: {}", subscriber.name, event_name, reply.error().message);
      continue;
    }
    // A subscriber that answers "" adds nothing, and two warnings "a" and "b" give "；a；b".
    if (!reply->empty()) warnings += "；" + *reply;
  }
  return warnings;
}

std::string_view change_name(OrderChange change) {
  switch (change) {
    case OrderChange::kSaved:
      return "saved";
    case OrderChange::kApproved:
      return "approved";
    case OrderChange::kUnapproved:
      return "unapproved";
    case OrderChange::kDeleted:
      return "deleted";
    case OrderChange::kPaymentsChanged:
      return "payments changed";
  }
  // Reached only for a value outside the listed enumerators.
  return "changed";
}

}  // namespace

void install_document_subscribers(std::vector<DocumentSubscriber> subscribers) {
  replace(std::make_shared<const Subscribers>(std::move(subscribers)));
}

ScopedDocumentSubscriber::ScopedDocumentSubscriber(DocumentSubscriber subscriber) : earlier_(current()) {
  // Copies the current list instead of appending to it, because installed lists are shared and
  // const.
  auto list = std::make_shared<Subscribers>(*earlier_);
  list->push_back(std::move(subscriber));
  replace(std::move(list));
}

// Restores the list captured at construction, which drops anything installed in between.
ScopedDocumentSubscriber::~ScopedDocumentSubscriber() { replace(earlier_); }

namespace events {

std::string publish(db::Database& db, const OrderEvent& event) {
  const std::string name = std::string(event.kind) + " order " + std::string(change_name(event.change));
  return publish_to(name, &DocumentSubscriber::on_order, db, event);
}

std::string publish(const PartnerSaved& event) {
  return publish_to("partner saved", &DocumentSubscriber::on_partner_saved, event);
}

std::string publish(db::Database& db, const MasterRowDeleted& event) {
  return publish_to(std::string(event.table) + " deleted", &DocumentSubscriber::on_master_row_deleted, db, event);
}

}  // namespace events

}  // namespace orlu::core
