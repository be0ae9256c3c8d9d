/*
 * Keeps partner rows and their links to partner types. write_partner_row writes a partner and
 * fills a new row's id, code and status in place, and setPartnerTypes replaces its types
 * wholesale, both inside the caller's transaction. Listing reads the partners row by row, then
 * attaches every partner's types with one extra query. findOrCreatePartner resolves a name to a
 * partner, creating one with the next code when none matches. Save and delete report to the event
 * system only after their transaction commits.
 */
#include "core/master_data/partners.h"

#include <fmt/format.h>

#include <cstdint>
#include <unordered_map>

#include "base/text.h"
#include "core/documents/document_events.h"
#include "core/master_data/master_data.h"
#include "core/master_data/partner_types.h"

namespace orlu::core {

PartnerTypeList partnerTypes(db::Queryer& q, std::int64_t partner_id) {
  auto rows = q.Query(
      "SELECT t.id, t.name FROM partner_type_link l JOIN partner_type t ON t.id = l.type_id "
      "WHERE l.partner_id=? ORDER BY t.sort_order, t.id",
      {partner_id});
  PartnerTypeList types;
  // A failed read gives an empty list; ids and names stay the same length, one entry per linked
  // type.
  if (!rows) return types;
  for (const auto& row : *rows) {
    types.ids.push_back(row.get_int(0));
    types.names.push_back(row.get_text(1));
  }
  return types;
}

Status link_partner_type(db::Queryer& q, std::int64_t partner_id, std::int64_t type_id) {
  // INSERT OR IGNORE makes a repeated link harmless, so a list of type ids with duplicates leaves
  // one link for each.
  return run(q, "INSERT OR IGNORE INTO partner_type_link (partner_id, type_id) VALUES (?, ?)", {partner_id, type_id});
}

Status setPartnerTypes(db::Queryer& q, std::int64_t partner_id, const std::vector<std::int64_t>& type_ids) {
  // All old links go first, so the list given becomes the whole set: an empty list leaves the
  // partner with no type, and ids of 0 or below are skipped.
  ORLU_RETURN_IF_ERROR(run(q, "DELETE FROM partner_type_link WHERE partner_id=?", {partner_id}));
  for (std::int64_t type_id : type_ids) {
    if (type_id > 0) ORLU_RETURN_IF_ERROR(link_partner_type(q, partner_id, type_id));
  }
  return {};
}

Result<std::string> next_partner_code(db::Queryer& q) {
  auto highest = query_int(q, "SELECT COALESCE(MAX(id), 0) FROM partner");
  if (!highest) return std::unexpected(highest.error());
  // The next code is built from the highest id, not from existing codes: with max id 41 it is
  // "P0042", and the width is at least four digits, so max id 12345 gives "P12346".
  return fmt::format("P{:04d}", *highest + 1);
}

namespace {

std::int64_t find_or_create_partner(db::Queryer& q, const std::string& name, std::string_view type_code) {
  auto found = query_int(q, "SELECT id FROM partner WHERE name=? ORDER BY id LIMIT 1", {name});
  // A failed lookup, code generation or insert answers 0, the same 0 that findOrCreatePartner
  // gives for an empty name.
  if (!found) return 0;
  std::int64_t id = *found;
  if (id == 0) {
    auto code = next_partner_code(q);
    if (!code) return 0;
    auto inserted = q.Exec("INSERT INTO partner (code, name, remark, status) VALUES (?, ?, ?, 1)",
                           {*code, name, "由分享/接口自动创建"});
    if (!inserted) return 0;
    id = inserted->last_insert_id;
  }
  if (std::int64_t type_id = partnerTypeID(q, type_code); type_id > 0) {
    (void)link_partner_type(q, id, type_id);
  }
  return id;
}

}  // namespace

std::int64_t findOrCreatePartner(db::Queryer& q, const std::string& name, std::string_view type_code) {
  if (name.empty()) return 0;
  // On the book's handle the lookup, the insert and the link share one write
  // transaction: two saves at the same moment never both miss the name and
  // create the partner twice. On a caller's transaction they already do.
  std::int64_t id = 0;
  auto done = db::in_own_transaction(q, [&](db::Queryer& w) -> Status {
    id = find_or_create_partner(w, name, type_code);
    return {};
  });
  return done ? id : 0;
}

Status write_partner_row(db::Queryer& q, PsiPartner& partner) {
  if (partner.id != 0) {
    return run(q, "UPDATE partner SET code=?, name=?, contact=?, phone=?, address=?, remark=?, status=? WHERE id=?",
               {partner.code, partner.name, partner.contact, partner.phone, partner.address, partner.remark,
                partner.status, partner.id});
  }
  // A new partner with status 0 is stored as 1; an update writes status and code exactly as sent.
  if (partner.status == 0) partner.status = 1;
  if (partner.code.empty()) {
    auto code = next_partner_code(q);
    if (!code) return std::unexpected(code.error());
    partner.code = *code;
  }
  auto inserted = q.Exec(
      "INSERT INTO partner (code, name, contact, phone, address, remark, status) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {partner.code, partner.name, partner.contact, partner.phone, partner.address, partner.remark, partner.status});
  if (!inserted) return std::unexpected(inserted.error());
  partner.id = inserted->last_insert_id;
  return {};
}

Result<std::vector<PsiPartner>> query_partners(db::Queryer& q, const std::string& keyword, std::int64_t type_id) {
  std::string sql = "SELECT id, code, name, contact, phone, address, remark, status, created_at FROM partner WHERE 1=1";
  db::Params params;
  if (type_id > 0) {
    sql += " AND id IN (SELECT partner_id FROM partner_type_link WHERE type_id=?)";
    params.emplace_back(type_id);
  }
  if (!keyword.empty()) {
    // One bound pattern, by its number, serves the three columns.
    params.emplace_back(like_pattern(keyword));
    // The placeholder number is the pattern's position in params, ?2 after a type filter and ?1
    // without one, and the same number is reused in all three tests.
    sql += fmt::format(" AND (name LIKE ?{0} ESCAPE '\\' OR code LIKE ?{0} ESCAPE '\\' OR phone LIKE ?{0} ESCAPE '\\')",
                       params.size());
  }
  sql += " ORDER BY id DESC";
  // Read row by row into the records: a list of every partner of a large
  // book is held once.
  std::vector<PsiPartner> partners;
  auto read = q.query_each(sql, params, [&](const db::Row& row) -> Status {
    PsiPartner p;
    p.id = row.get_int(0);
    p.code = row.get_text(1);
    p.name = row.get_text(2);
    p.contact = row.get_text(3);
    p.phone = row.get_text(4);
    p.address = row.get_text(5);
    p.remark = row.get_text(6);
    p.status = row.get_int(7);
    p.created_at = row.get_text(8);
    partners.push_back(std::move(p));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return partners;
}

Result<std::vector<PsiPartner>> list_partners(db::Database& db, const std::string& keyword, std::int64_t type_id) {
  auto partners = query_partners(db, keyword, type_id);
  if (!partners) return partners;
  // The types of every listed partner in one query, each partner's in the
  // order partnerTypes gives them; none when the query fails.
  if (!partners->empty()) {
    Json ids = Json::array();
    std::unordered_map<std::int64_t, PsiPartner*> by_id;
    for (auto& partner : *partners) {
      ids.push_back(partner.id);
      // The pointers into partners stay valid because the vector is not resized from here on.
      by_id.emplace(partner.id, &partner);
    }
    // The ids travel as one JSON array text that json_each unpacks, so the statement has a single
    // parameter whatever the count.
    auto rows = db.Query(
        "SELECT l.partner_id, t.id, t.name FROM partner_type_link l JOIN partner_type t ON t.id = l.type_id "
        "WHERE l.partner_id IN (SELECT value FROM json_each(?)) ORDER BY t.sort_order, t.id",
        {to_text(ids)});
    // When this query fails, the partners are still returned, only without type lists.
    if (rows) {
      for (const auto& row : *rows) {
        if (auto it = by_id.find(row.get_int(0)); it != by_id.end()) {
          it->second->type_ids.push_back(row.get_int(1));
          it->second->type_names.push_back(row.get_text(2));
        }
      }
    }
  }
  return partners;
}

Result<Saved<PsiPartner>> save_partner(db::Database& db, const PsiPartner& partner) {
  if (partner.name.empty()) return fail(ErrorKind::invalid_input, "友商名称不能为空");
  PsiPartner saved = partner;
  std::vector<std::string> tags;
  auto written = in_transaction(db, [&](db::Tx& tx) -> Status {
    ORLU_RETURN_IF_ERROR(write_partner_row(tx, saved));
    ORLU_RETURN_IF_ERROR(setPartnerTypes(tx, saved.id, saved.type_ids));
    // The tags are the type names as stored after the replacement, read inside the transaction;
    // "psi" is appended after the commit.
    tags = partnerTypes(tx, saved.id).names;
    return {};
  });
  if (!written) return std::unexpected(written.error());
  tags.push_back("psi");
  std::string warnings = events::publish(
      PartnerSaved{saved.id, saved.contact, saved.name, saved.phone, saved.address, saved.remark, std::move(tags)});
  // The created flag comes from the request's id, so it is true only for a new partner.
  return Saved<PsiPartner>{std::move(saved), partner.id == 0, std::move(warnings)};
}

Result<Committed> delete_partner(db::Database& db, std::int64_t id) {
  // Links are deleted before the partner row, and the partner table takes no tombstone.
  return delete_master_row(
      db, id,
      {{"SELECT 1 FROM sales_order WHERE customer_id=?1 LIMIT 1", "该友商已有关联销售订单，无法删除"},
       {"SELECT 1 FROM purchase_order WHERE supplier_id=?1 LIMIT 1", "该友商已有关联采购订单，无法删除"}},
      {"partner"}, {"DELETE FROM partner_type_link WHERE partner_id=?1", "DELETE FROM partner WHERE id=?1"});
}

Status assign_partner_types(db::Database& db, std::int64_t partner_id, const std::vector<std::int64_t>& type_ids) {
  if (partner_id < 1) return fail(ErrorKind::invalid_input, "无效的友商");
  // Replaces the partner's types as setPartnerTypes does, in a transaction of its own.
  return in_transaction(db, [&](db::Tx& tx) { return setPartnerTypes(tx, partner_id, type_ids); });
}

}  // namespace orlu::core
