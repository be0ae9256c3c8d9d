// Supplier qualification certificates with their audit, and the
// registration certificates of products.
#include <array>
#include <cstdint>
#include <string>

#include "db/tx_helpers.h"
#include "industry/eyewear/common.h"
#include "industry/eyewear/compliance.h"
#include "industry/eyewear/compliance_rows.h"

namespace orlu::industry::eyewear {

namespace {

using enum compliance::ColumnKind;

constexpr std::array<compliance::Column, 10> kCertColumns = {{
    {"id", kInteger},
    {"supplier_id", kInteger},
    {"cert_type", kText},
    {"cert_no", kText},
    {"issue_date", kText},
    {"expiry_date", kText},
    {"issuer", kText},
    {"audit_status", kText},
    {"auditor", kText},
    {"audit_date", kText},
}};

constexpr std::array<compliance::Column, 9> kRegColumns = {{
    {"id", kInteger},
    {"product_id", kInteger},
    {"device_class", kText},
    {"reg_no", kText},
    {"reg_name", kText},
    {"reg_expiry", kText},
    {"manufacturer", kText},
    {"udi_di", kText},
    {"status", kText},
}};

struct SupplierFilter {
  std::int64_t supplier_id = 0;
};
ORLU_ACTION_PARAMS(SupplierFilter, supplier_id)

struct ProductFilter {
  std::int64_t product_id = 0;
};
ORLU_ACTION_PARAMS(ProductFilter, product_id)

// The audit date is the save's own; `audit_remark` is never listed.
struct CertRecord {
  std::int64_t id = 0;
  std::int64_t supplier_id = 0;
  std::string cert_type;
  std::string cert_no;
  std::string issue_date;
  std::string expiry_date;
  std::string issuer;
  std::string audit_status;
  std::string auditor;
  std::string audit_remark;
};
ORLU_ACTION_PARAMS(CertRecord, id, supplier_id, cert_type, cert_no, issue_date, expiry_date, issuer, audit_status,
                   auditor, audit_remark)

// `status` keeps its column default; no save writes it.
struct RegRecord {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string device_class;
  std::string reg_no;
  std::string reg_name;
  std::string reg_expiry;
  std::string manufacturer;
  std::string manufacturer_addr;
  std::string udi_di;
  std::string udi_pi;
};
ORLU_ACTION_PARAMS(RegRecord, id, product_id, device_class, reg_no, reg_name, reg_expiry, manufacturer,
                   manufacturer_addr, udi_di, udi_pi)

}  // namespace

Result<Json> ListSupplierCerts(db::Database& db, const std::string& params) {
  auto p = read_params<SupplierFilter>(params);
  static const std::string sql = compliance::select_columns(
      kCertColumns, "gsp_supplier_cert WHERE (? <= 0 OR supplier_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::typed_list(db, kCertColumns, sql,
                                {p.supplier_id, p.supplier_id, compliance::kComplianceListLimit});
}

Status SaveSupplierCert(db::Database& db, const std::string& params) {
  auto c = read_params<CertRecord>(params);
  if (c.supplier_id == 0 || c.cert_type.empty()) return missing("supplier_id 和 cert_type");
  if (c.id == 0) {
    // A new certificate waits for its audit, whatever the request says.
    return db::run(db,
                   "INSERT INTO gsp_supplier_cert (supplier_id, cert_type, cert_no, issue_date, expiry_date, "
                   "issuer, audit_status) VALUES (?, ?, ?, ?, ?, ?, 'pending')",
                   {c.supplier_id, c.cert_type, c.cert_no, c.issue_date, c.expiry_date, c.issuer});
  }
  // The supplier of a certificate is never changed.
  if (!c.audit_status.empty()) {
    return db::run(db,
                   "UPDATE gsp_supplier_cert SET cert_type = ?, cert_no = ?, issue_date = ?, expiry_date = ?, "
                   "issuer = ?, audit_status = ?, auditor = ?, audit_date = ?, audit_remark = ? WHERE id = ?",
                   {c.cert_type, c.cert_no, c.issue_date, c.expiry_date, c.issuer, c.audit_status, c.auditor,
                    compliance::today(), c.audit_remark, c.id});
  }
  return db::run(db,
                 "UPDATE gsp_supplier_cert SET cert_type = ?, cert_no = ?, issue_date = ?, expiry_date = ?, "
                 "issuer = ? WHERE id = ?",
                 {c.cert_type, c.cert_no, c.issue_date, c.expiry_date, c.issuer, c.id});
}

Result<Json> ListProductRegs(db::Database& db, const std::string& params) {
  auto p = read_params<ProductFilter>(params);
  static const std::string sql = compliance::select_columns(
      kRegColumns, "gsp_product_reg WHERE (? <= 0 OR product_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::typed_list(db, kRegColumns, sql, {p.product_id, p.product_id, compliance::kComplianceListLimit});
}

Status SaveProductReg(db::Database& db, const std::string& params) {
  auto r = read_params<RegRecord>(params);
  if (r.product_id == 0 || r.reg_no.empty()) return missing("product_id 和 reg_no");
  if (r.id != 0) {
    return db::run(db,
                   "UPDATE gsp_product_reg SET product_id = ?, device_class = ?, reg_no = ?, reg_name = ?, "
                   "reg_expiry = ?, manufacturer = ?, manufacturer_addr = ?, udi_di = ?, udi_pi = ? "
                   "WHERE id = ?",
                   {r.product_id, r.device_class, r.reg_no, r.reg_name, r.reg_expiry, r.manufacturer,
                    r.manufacturer_addr, r.udi_di, r.udi_pi, r.id});
  }
  return db::run(db,
                 "INSERT INTO gsp_product_reg (product_id, device_class, reg_no, reg_name, reg_expiry, "
                 "manufacturer, manufacturer_addr, udi_di, udi_pi) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.product_id, r.device_class, r.reg_no, r.reg_name, r.reg_expiry, r.manufacturer, r.manufacturer_addr,
                  r.udi_di, r.udi_pi});
}

}  // namespace orlu::industry::eyewear
