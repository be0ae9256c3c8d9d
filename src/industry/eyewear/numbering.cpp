/*
 * Maps each numbered table to its number column and prefix, and leaves the drawing of the next
 * number to the core document numbering.
 */
#include "industry/eyewear/numbering.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/documents/numbering.h"

namespace orlu::industry::eyewear {

namespace {

struct NumberedTable {
  std::string_view table;
  std::string_view column;
  std::string_view prefix;
};

constexpr NumberedTable kNumberedTables[] = {
    {"prescription", "rx_no", "RX"},
    {"processing_order", "order_no", "PO"},
    {"gsp_adverse_event", "report_no", "AE"},
};

}  // namespace

Result<std::string> next_record_no(db::Queryer& tx, std::string_view table) {
  // Looks the name up among the three entries; an unknown name fails, with the name in the
  // message.
  const auto* numbered = std::ranges::find(kNumberedTables, table, &NumberedTable::table);
  if (numbered == std::end(kNumberedTables)) return fail(fmt::format("没有编号规则: {}", table));
  return core::psiNextOrderNo(tx, numbered->prefix, numbered->table, numbered->column);
}

}  // namespace orlu::industry::eyewear
