/*
 * Decides rights and data scope from a saved login record. The `psi` functions read the record
 * afresh on each call and hand it to pure functions that can be tested on any record. The scope
 * filter is built from an Operator, so a "self" member's list queries are limited to rows that
 * carry that member's id.
 */
#include "cloud/permissions.h"

#include <algorithm>

namespace orlu::cloud {

const std::vector<std::string>& permission_codes() {
  // Built once on first use; the returned reference stays valid for the life of the process.
  static const std::vector<std::string> codes = {
      "partner.view",      "partner.edit", "pos.use",          "purchase.create",  "purchase.edit",
      "purchase.void",     "sales.create", "sales.edit",       "sales.void",       "stock.view",
      "stock.check",       "stock.move",   "report.view",      "payment.register", "payment.refund",
      "product.view",      "product.edit", "product.delete",   "settings.manage",  "vip.view",
      "vip.view.full",     "vip.edit",     "vip.level.manage", "commission.rule",  "commission.record",
      "commission.settle", "batch.view",   "batch.manage"};
  return codes;
}

Operator operator_of(const savedSession& s) {
  // Without a token the operator is nobody: member 0, no name, scope "all".
  if (s.token.empty()) return {0, "", "all"};
  // A record with neither a member id nor codes counts as the owner even without the owner flag.
  bool owner = s.is_owner || (s.member_id == 0 && s.perms.empty());
  Operator op;
  // An owner's stored scope is ignored. A member with an empty scope gets "all", and any other
  // stored value, such as "self", is passed on as it is.
  op.data_scope = owner || s.data_scope.empty() ? "all" : s.data_scope;
  op.name = !s.member_name.empty() ? s.member_name : s.last_nick;
  op.member_id = s.member_id;
  return op;
}

Operator psiCurrentOperator() { return operator_of(loadSessionMeta()); }

ScopeFilter scope_filter_of(const Operator& op, std::string_view alias) {
  // Only the exact text "self" filters; "all" or any other value gives no SQL and no arguments.
  if (op.data_scope != "self") return {};
  // The alias goes into the SQL text and the id is a bound argument: alias "o" with member 7 gives
  // " AND o.operator_id = ?" and {7}.
  return {" AND " + std::string(alias) + ".operator_id = ?", {op.member_id}};
}

ScopeFilter psiScopeFilter(std::string_view alias) { return scope_filter_of(psiCurrentOperator(), alias); }

bool session_grants(const savedSession& s, std::string_view code) {
  if (s.token.empty()) return true;
  if (s.member_id == 0 && s.perms.empty()) return true;
  if (s.is_owner) return true;
  // Matching is exact, with no prefixes: "vip.view" does not grant "vip.view.full".
  return std::ranges::any_of(s.perms, [&](const std::string& p) { return p == "*" || p == code; });
}

bool psiHasPerm(std::string_view code) { return session_grants(loadSessionMeta(), code); }

}  // namespace orlu::cloud
