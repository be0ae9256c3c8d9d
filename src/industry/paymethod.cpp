/*
 * Picks a default pay method and checks a code against the active pay_method rows, where a NULL
 * status also counts as active.
 */
#include "industry/paymethod.h"

namespace orlu::industry {

std::string DefaultPayMethod(db::Queryer& q, std::string_view fallback) {
  auto row =
      q.QueryRow("SELECT code FROM pay_method WHERE status = 1 OR status IS NULL ORDER BY sort_order, id LIMIT 1");
  if (!row || !*row) return std::string(fallback);
  std::string code = (*row)->get_text(0);
  return code.empty() ? std::string(fallback) : code;
}

bool ValidPayMethod(db::Queryer& q, std::string_view code) {
  auto active = q.QueryRow("SELECT COUNT(*) FROM pay_method WHERE status = 1 OR status IS NULL");
  // An empty or unreadable set of active methods lets any code through. Only a readable count
  // above zero makes the code's own lookup decide.
  if (!active || !*active || (*active)->get_int(0) == 0) return true;
  auto matching =
      q.QueryRow("SELECT COUNT(*) FROM pay_method WHERE (status = 1 OR status IS NULL) AND code = ?", {code});
  if (!matching || !*matching) return false;
  return (*matching)->get_int(0) > 0;
}

}  // namespace orlu::industry
