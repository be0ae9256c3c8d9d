/*
 * Builds the core part of a new account book. The table and index definitions are joined once, in
 * creation order, into one cached script. Creation splits that script back into single statements
 * and runs them one by one, stopping at the first failure. It then writes the first rows and seeds
 * the partner types and units. The definitions carry no semicolon of their own; the join adds one
 * after each.
 */
#include "db/core_schema.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "db/core_tables.h"
#include "db/sql_split.h"

namespace orlu::db {

namespace {

// The base script, in the order of creation: each table followed by its indexes.
constexpr std::array kBaseStatements = {
    tables::kTenantInfo,
    tables::kTenantOwner,
    tables::kProductCategory,
    tables::kProductUnit,
    tables::kProductBrand,
    tables::kProduct,
    tables::kIdxProductCode,
    tables::kPartnerType,
    tables::kIdxPartnerTypeName,
    tables::kPartner,
    tables::kPartnerTypeLink,
    tables::kIdxPartnerTypeLinkPartner,
    tables::kIdxPartnerTypeLinkType,
    tables::kWarehouse,
    tables::kStock,
    tables::kPurchaseOrder,
    tables::kIdxPurchaseOrderNo,
    tables::kPurchaseOrderItem,
    tables::kIdxPurchaseItemOrder,
    tables::kSalesOrder,
    tables::kIdxSalesOrderNo,
    tables::kSalesOrderItem,
    tables::kIdxSalesItemOrder,
    tables::kStockLog,
    tables::kIdxStockLogProduct,
    tables::kIdxStockLogBiz,
    tables::kPaymentRecord,
    tables::kIdxPaymentRecordOrder,
    tables::kPayMethod,
    tables::kStockAdjust,
    tables::kStockAdjustItem,
    tables::kIdxAdjustItemAdjust,
    tables::kStockTransfer,
    tables::kStockTransferItem,
    tables::kIdxTransferItemTransfer,
};

}  // namespace

// Built on the first call and shared by every later call. The returned reference stays valid until
// the program ends.
const std::string& core_base_schema_script() {
  static const std::string script = [] {
    std::string s = "-- Core tables of an account book.\n";
    for (std::string_view statement : kBaseStatements) {
      s.append(statement);
      // The semicolon and newline mark each statement's end, so splitSQLStatements can cut the
      // script back at the same points.
      s.append(";\n");
    }
    return s;
  }();
  return script;
}

Status psi_create_core_schema(Database& db, const std::string& company_name) {
  // No transaction is opened here, so a failure leaves the statements run before it in effect.
  for (const std::string& statement : splitSQLStatements(core_base_schema_script())) {
    if (auto r = db.Exec(statement); !r) {
      return fail(fmt::format("执行DDL失败 [{}...]: {}", statement_head(statement), r.error().message),
                  r.error().detail);
    }
  }
  (void)db.Exec("INSERT INTO tenant_info (company_name) VALUES (?)", {company_name});
  (void)db.Exec("INSERT INTO warehouse (name, is_default) VALUES (?, 1)", {"默认仓库"});
  (void)db.Exec("INSERT INTO product_category (name, sort_order) VALUES (?, 1)", {"默认分类"});
  // The seeds run only after the script succeeded, so product_unit and partner_type exist. Their
  // own failures are ignored, like those of the inserts above.
  psiSeedPartnerTypes(db);
  psiSeedDefaultUnits(db);
  // Success is reported even when a first-row insert or a seed failed.
  return {};
}

}  // namespace orlu::db
