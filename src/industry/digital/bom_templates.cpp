/*
 * Reads, writes and deletes bill-of-materials templates kept as one bom_template row plus
 * bom_template_item lines. The list and the detail read share one column list and one row mapper,
 * so both fill a BomTemplate the same way, with COALESCE turning null columns into empty text or
 * 0. Only the detail read also loads lines. Saving and deleting each run in one transaction.
 * Saving replaces an existing template's lines as a whole rather than merging them, so a caller
 * must send every line it wants kept.
 */
#include "industry/digital/bom_templates.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "db/database.h"
#include "db/queryer.h"
#include "db/tx_helpers.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kNameRequired = "模板名称不能为空";
inline constexpr const char* kTemplateMissing = "模板不存在";

// The column order here is the index order template_of reads, 0 for id through 6 for created_at,
// so a column added or moved must change in both places together.
constexpr const char* kTemplateColumns =
    "SELECT id, name, COALESCE(description, ''), COALESCE(total_cost, 0), COALESCE(suggest_price, 0), "
    "COALESCE(status, 0), COALESCE(created_at, '') FROM bom_template";

BomTemplate template_of(const db::Row& r) {
  return BomTemplate{
      .id = r.get_int(0),
      .name = r.get_text(1),
      .description = r.get_text(2),
      .total_cost = r.get_double(3),
      .suggest_price = r.get_double(4),
      .status = r.get_int(5),
      .created_at = r.get_text(6),
  };
}

}  // namespace

Result<std::vector<BomTemplate>> list_bom_templates(db::Database& db) {
  // No line query runs here, so each entry keeps items as an empty optional, which serialises as
  // null.
  auto rows = db.Query(fmt::format("{} ORDER BY id DESC", kTemplateColumns));
  if (!rows) return std::unexpected(rows.error());
  std::vector<BomTemplate> list;
  for (const auto& r : *rows) list.push_back(template_of(r));
  return list;
}

Result<BomTemplate> get_bom_template_detail(db::Database& db, const RecordId& p) {
  // An id of 0 is treated as no id and is refused before any query runs.
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  auto row = db.QueryRow(fmt::format("{} WHERE id = ?", kTemplateColumns), {p.id});
  if (!row) return std::unexpected(row.error());
  // QueryRow tells a failed query (an error) apart from a missing row (an empty optional); only
  // the missing row becomes not_found.
  if (!*row) return fail(ErrorKind::not_found, kTemplateMissing);
  BomTemplate tpl = template_of(**row);

  // Lines that cannot be read leave the template without lines.
  tpl.items.emplace();
  // items was set before this query, so a failed line query still answers a present but empty list
  // rather than null.
  auto lines = db.Query(
      "SELECT i.id, i.template_id, i.product_id, COALESCE(p.name, ''), COALESCE(i.component_type, ''), "
      "COALESCE(i.quantity, 0), COALESCE(i.is_required, 0), COALESCE(i.remark, ''), COALESCE(p.sale_price, 0) "
      "FROM bom_template_item i LEFT JOIN product p ON p.id = i.product_id "
      "WHERE i.template_id = ? ORDER BY i.id ASC",
      {p.id});
  if (lines) {
    for (const auto& r : *lines) {
      tpl.items->push_back(BomTemplateItem{
          .id = r.get_int(0),
          .template_id = r.get_int(1),
          .product_id = r.get_int(2),
          .product_name = r.get_text(3),
          .component_type = r.get_text(4),
          .quantity = r.get_double(5),
          .is_required = r.get_int(6),
          .remark = r.get_text(7),
          .price = r.get_double(8),
      });
    }
  }
  return tpl;
}

Result<BomTemplate> save_bom_template(db::Database& db, const BomTemplate& p) {
  if (p.name.empty()) return fail(ErrorKind::invalid_input, kNameRequired);

  // The save works on a copy so the new id can be written into it and returned; the lambda
  // captures it by reference.
  BomTemplate tpl = p;
  auto saved = db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // A non-zero id updates in place; 0 inserts a new template.
    if (tpl.id != 0) {
      auto updated =
          tx.Exec("UPDATE bom_template SET name = ?, description = ?, total_cost = ?, suggest_price = ? WHERE id = ?",
                  {tpl.name, tpl.description, tpl.total_cost, tpl.suggest_price, tpl.id});
      if (!updated) return std::unexpected(updated.error());
      // Lines under an id without a template would later join whatever
      // template comes to bear that id.
      if (updated->rows_affected == 0) return fail(ErrorKind::not_found, kTemplateMissing);
      // The old lines go before the new ones are inserted, which is what makes a save a
      // replacement of the whole set.
      ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM bom_template_item WHERE template_id = ?", {tpl.id}));
    } else {
      auto inserted =
          tx.Exec("INSERT INTO bom_template (name, description, total_cost, suggest_price) VALUES (?, ?, ?, ?)",
                  {tpl.name, tpl.description, tpl.total_cost, tpl.suggest_price});
      if (!inserted) return std::unexpected(inserted.error());
      // The new id is written back before the lines are inserted, so the lines and the answer both
      // carry it.
      tpl.id = inserted->last_insert_id;
    }
    // On an update, null items still leaves the lines deleted above, so the template ends with no
    // lines; on an insert it just means none were added.
    if (!tpl.items) return {};
    for (const auto& line : *tpl.items) {
      // Only product_id, component_type, quantity, is_required and remark are stored. The line's
      // own id, template_id, product_name and price are ignored, so every save gives the lines
      // fresh ids.
      ORLU_RETURN_IF_ERROR(
          db::run(tx,
                  "INSERT INTO bom_template_item (template_id, product_id, component_type, quantity, "
                  "is_required, remark) VALUES (?, ?, ?, ?, ?, ?)",
                  {tpl.id, line.product_id, line.component_type, line.quantity, line.is_required, line.remark}));
    }
    return {};
  });
  // If any step fails, the caller gets that error and not tpl, so an id assigned inside is never
  // handed back.
  if (!saved) return std::unexpected(saved.error());
  return tpl;
}

Status delete_bom_template(db::Database& db, const RecordId& p) {
  if (p.id == 0) return fail(ErrorKind::invalid_input, kInvalidId);
  return db::in_transaction(db, [&](db::Tx& tx) -> Status {
    // Lines are removed before their template so that no line is left under an id that has no
    // header.
    ORLU_RETURN_IF_ERROR(db::run(tx, "DELETE FROM bom_template_item WHERE template_id = ?", {p.id}));
    return db::run(tx, "DELETE FROM bom_template WHERE id = ?", {p.id});
  });
}

}  // namespace orlu::industry::digital
