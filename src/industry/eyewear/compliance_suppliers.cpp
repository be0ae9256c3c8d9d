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

// The list omits audit_remark, so a remark written by an audit is not read back by
// ListSupplierCerts.
constexpr std::array<const char*, 10> kCertColumns = {
    "id",          "supplier_id", "cert_type",    "cert_no", "issue_date",
    "expiry_date", "issuer",      "audit_status", "auditor", "audit_date",
};

// Reads by the names in kCertColumns; the audit fields are empty text until an audit is saved.
SupplierCert supplier_cert_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .supplier_id = r.get_int("supplier_id"),
          .cert_type = r.get_text("cert_type"),
          .cert_no = r.get_text("cert_no"),
          .issue_date = r.get_text("issue_date"),
          .expiry_date = r.get_text("expiry_date"),
          .issuer = r.get_text("issuer"),
          .audit_status = r.get_text("audit_status"),
          .auditor = r.get_text("auditor"),
          .audit_date = r.get_text("audit_date")};
}

// manufacturer_addr and udi_pi are saved by SaveProductReg but are not among these columns, so
// lists do not return them.
constexpr std::array<const char*, 9> kRegColumns = {
    "id", "product_id", "device_class", "reg_no", "reg_name", "reg_expiry", "manufacturer", "udi_di", "status",
};

// Reads by the names in kRegColumns; status is read back but SaveProductReg never writes it.
ProductReg product_reg_of(const db::Row& r) {
  return {.id = r.get_int("id"),
          .product_id = r.get_int("product_id"),
          .device_class = r.get_text("device_class"),
          .reg_no = r.get_text("reg_no"),
          .reg_name = r.get_text("reg_name"),
          .reg_expiry = r.get_text("reg_expiry"),
          .manufacturer = r.get_text("manufacturer"),
          .udi_di = r.get_text("udi_di"),
          .status = r.get_text("status")};
}

}  // namespace

// A supplier id of 0 or below lists the certificates of every supplier, newest first, at most 200.
Result<std::vector<SupplierCert>> ListSupplierCerts(db::Database& db, const SupplierFilter& p) {
  static const std::string sql = compliance::select_columns(
      kCertColumns, "gsp_supplier_cert WHERE (? <= 0 OR supplier_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::records_of(db, sql, {p.supplier_id, p.supplier_id, compliance::kComplianceListLimit},
                                supplier_cert_of);
}

// Takes one of three paths. An id of 0 inserts the certificate as pending. An id with an
// audit_status saves the edits together with the audit. An id without an audit_status saves only
// the certificate fields. Both supplier_id and cert_type are required on every path, even though
// updates never write supplier_id.
Status SaveSupplierCert(db::Database& db, const CertRecord& c) {
  // The message names both fields, whichever of the two is missing.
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
    // The audit date is always today, not a value from the request. Auditor and remark are
    // overwritten even when they are empty.
    return db::run(db,
                   "UPDATE gsp_supplier_cert SET cert_type = ?, cert_no = ?, issue_date = ?, expiry_date = ?, "
                   "issuer = ?, audit_status = ?, auditor = ?, audit_date = ?, audit_remark = ? WHERE id = ?",
                   {c.cert_type, c.cert_no, c.issue_date, c.expiry_date, c.issuer, c.audit_status, c.auditor,
                    compliance::today(), c.audit_remark, c.id});
  }
  // Without an audit status, the audit columns are left as they were, so editing a certificate
  // keeps its earlier audit.
  return db::run(db,
                 "UPDATE gsp_supplier_cert SET cert_type = ?, cert_no = ?, issue_date = ?, expiry_date = ?, "
                 "issuer = ? WHERE id = ?",
                 {c.cert_type, c.cert_no, c.issue_date, c.expiry_date, c.issuer, c.id});
}

// A product id of 0 or below lists the registrations of every product, newest first, at most 200.
Result<std::vector<ProductReg>> ListProductRegs(db::Database& db, const ProductFilter& p) {
  static const std::string sql = compliance::select_columns(
      kRegColumns, "gsp_product_reg WHERE (? <= 0 OR product_id = ?) ORDER BY id DESC LIMIT ?");
  return compliance::records_of(db, sql, {p.product_id, p.product_id, compliance::kComplianceListLimit},
                                product_reg_of);
}

// Requires product_id and reg_no. A nonzero id rewrites every field, product_id included, so a
// registration can be moved to another product; an id of 0 inserts a new registration.
Status SaveProductReg(db::Database& db, const RegRecord& r) {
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
