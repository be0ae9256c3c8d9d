/*
 * Turns after-commit sales-order events into membership follow-ups. Approval recalculates the
 * member's totals. Unapproval recalculates them and then reverses the order's movements on the
 * cloud. Deletion reverses by the event's member and order number, then recalculates.
 */
#include "pos/vip_order_events.h"

#include <string>

#include "pos/vip_members.h"
#include "pos/vip_wallet.h"

namespace orlu::pos {

core::DocumentSubscriber vip_order_subscriber() {
  core::DocumentSubscriber subscriber{"membership"};
  subscriber.on_order = [](db::Database& db, const core::OrderEvent& event) -> core::EventReply {
    // Events of other kinds get an empty reply, which carries no warning.
    if (event.kind != "sales") return std::string();
    switch (event.change) {
      case core::OrderChange::kApproved:
        psiVipRecalcOrderMember(db, event.id);
        return std::string();
      case core::OrderChange::kUnapproved:
        psiVipRecalcOrderMember(db, event.id);
        return vipRefundOrderCloud(db, event.id);
      case core::OrderChange::kDeleted: {
        std::string warning = vip_refund_order(db, event.member_id, event.order_no);
        vipRecalcMember(db, event.member_id);
        return warning;
      }
      case core::OrderChange::kSaved:
      case core::OrderChange::kPaymentsChanged:
        break;
    }
    return std::string();
  };
  return subscriber;
}

}  // namespace orlu::pos
