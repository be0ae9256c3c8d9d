#pragma once
// Members: the member record, listing and searching, member numbers, saving
// with its uniqueness rules, freezing, re-carding, the member detail with the
// member's sales orders, and the recalculation of a member's total spending
// and automatic level after a sales order's approval, unapproval or deletion.
//
// The bound operations reach the book through psiVipDB. Changing an existing
// member (its record, status or card) needs "vip.edit"; creating a member
// (the till's quick creation), the list, the search and the detail are open.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::pos {

struct PsiVipMember {
  std::int64_t id = 0;  // 0 for a member not yet saved
  std::string member_no;
  std::string card_no;  // '' = no card
  std::string name;
  std::string phone;  // '' = none
  int gender = 0;     // 0 unknown, 1 male, 2 female
  std::string birthday;
  std::string wechat;
  std::int64_t level_id = 0;  // 0 = none
  std::string level_name;     // read only
  int level_locked = 0;       // 1 = the level chosen by hand stays
  double discount = 100;      // the level's discount, read only
  double balance = 0;         // cached stored value, read only
  std::int64_t points = 0;    // cached points, read only
  double total_spent = 0;
  std::string tags;  // separated by commas
  std::string id_card_no;
  std::string remark;
  int status = 1;      // 1 normal, 0 frozen
  std::string source;  // "manual", "import" or "pos"
  std::string created_at;
  std::string updated_at;
};
ORLU_JSON_FIELDS(PsiVipMember, id, member_no, card_no, name, phone, gender, birthday, wechat, level_id, level_name,
                 level_locked, discount, balance, points, total_spent, tags, id_card_no, remark, status, source,
                 created_at, updated_at)

// The columns every read of members selects, from `vip_member m` left-joined
// to `vip_level l`; append a WHERE clause. scanVipMember reads one such row,
// with the defaults for missing values.
extern const char* const kVipMemberSelect;
PsiVipMember scanVipMember(const db::Row& row);

// A sales order of the member's detail.
struct PsiVipMemberOrder {
  std::int64_t id = 0;
  std::string order_no;
  std::string order_date;
  double total_amount = 0;
  double paid_amount = 0;
  std::int64_t audit_status = 0;
  std::int64_t status = 0;
  std::string created_at;
};
ORLU_JSON_FIELDS(PsiVipMemberOrder, id, order_no, order_date, total_amount, paid_amount, audit_status, status,
                 created_at)

// The member with the member's latest 200 sales orders, newest first.
struct PsiVipMemberDetail {
  PsiVipMember member;
  std::vector<PsiVipMemberOrder> orders;
};
ORLU_JSON_FIELDS(PsiVipMemberDetail, member, orders)

// Members, newest first, at most 1000: keyword in name, phone, number or
// card number; level id (0 = none, negative = all); status (negative = all);
// one whole entry of the tags.
[[nodiscard]] Result<std::vector<PsiVipMember>> vip_member_list(std::string keyword, std::int64_t level_id, int status,
                                                                std::string tag);
// The active members whose phone, number or card number equals the text,
// then at most 20 more whose name, phone, number or card number contains it;
// an empty list for empty text.
[[nodiscard]] Result<std::vector<PsiVipMember>> vip_find(std::string text);
// Creates (id 0) or updates a member; answers the saved record.
[[nodiscard]] Result<PsiVipMember> vip_member_save(PsiVipMember member);
// Freezes (0) or unfreezes (1) a member.
[[nodiscard]] Status vip_member_set_status(std::int64_t id, int status);
// Replaces the member's card number; an empty number removes the card.
[[nodiscard]] Status vip_member_rebind_card(std::int64_t id, std::string card_no);
// The member with the latest sales orders; "会员不存在" for an unknown id.
[[nodiscard]] Result<PsiVipMemberDetail> vip_member_get(std::int64_t id);

// "T" and the clock's Unix time in nanoseconds: the temporary number of a
// member created while signed in, replaced by the cloud service's number.
std::string vipTempMemberNo();
// The temporary number for a new member of the book: vipTempMemberNo, or,
// when a member of the book already holds it (a coarse or stepped-back
// clock), the first later nanosecond no member holds. Inside the saving
// write transaction it is unique.
std::string vipTempMemberNo(db::Queryer& db);
// "M%04d" of one more than the largest number read directly behind an
// upper-case "M" of the members' numbers (0 when none).
std::string vipNextLocalMemberNo(db::Queryer& db);

// Sets the member's `total_spent` to the paid amounts of the member's
// approved, active sales orders and, unless the level is locked, moves the
// member to the level of that total (vipAutoLevel). Does nothing for an id
// below 1; failures are not reported.
void vipRecalcMember(db::Queryer& db, std::int64_t member_id);

// vipRecalcMember of the sales order's member (none when the order is
// missing or has no member).
void psiVipRecalcOrderMember(db::Queryer& db, std::int64_t sales_order_id);

}  // namespace orlu::pos
