/*
 * Fills the dictionaries a book must not leave empty: units, pay methods and partner types. Units
 * and pay methods go through one helper. It counts the table's rows inside a write transaction and
 * inserts the whole set only when the count is zero, so an edited table is left as it is. Partner
 * types are inserted one by one instead, each skipped when its name is taken.
 */
#include <array>
#include <string_view>

#include "db/core_schema.h"
#include "db/seed.h"

namespace orlu::db {

namespace {

// Listed in display order: each unit's sort_order is its 1-based position here.
constexpr std::array<std::string_view, 25> kDefaultUnits = {
    "个", "件", "套", "盒",   "包", "袋", "箱", "瓶", "罐", "桶", "千克", "克", "斤",
    "吨", "米", "升", "毫升", "双", "台", "张", "条", "把", "支", "卷",   "打",
};

struct PayMethodSeed {
  std::string_view code;
  std::string_view name;
  int sort_order;
  int is_cash;
};

// is_cash is 1 only for the cash row, and sort_order follows the listed order.
constexpr std::array kDefaultPayMethods = {
    PayMethodSeed{"cash", "现金", 1, 1},
    PayMethodSeed{"bank", "银行转账", 2, 0},
    PayMethodSeed{"wechat", "微信", 3, 0},
    PayMethodSeed{"alipay", "支付宝", 4, 0},
};

}  // namespace

// Nothing is inserted when the transaction cannot begin, when the count fails or returns no row,
// or when the count is above zero. The transaction then rolls back as it leaves scope.
void seed_when_empty(Database& db, std::string_view count_sql, const std::function<void(Tx&)>& insert_all) {
  auto tx = db.begin();
  if (!tx) return;
  auto count = tx->QueryRow(count_sql);
  if (!count || !*count || (*count)->get_int(0) > 0) return;
  insert_all(*tx);
  (void)tx->commit();
}

void psiSeedDefaultUnits(Database& db) {
  seed_when_empty(db, "SELECT COUNT(*) FROM product_unit", [](Tx& tx) {
    // Counts up from 1, so 个 gets 1 and 打 gets 25.
    int sort_order = 1;
    for (std::string_view name : kDefaultUnits) {
      (void)tx.Exec("INSERT INTO product_unit (name, sort_order) VALUES (?, ?)", {name, sort_order++});
    }
  });
}

void psiSeedDefaultPayMethods(Database& db) {
  seed_when_empty(db, "SELECT COUNT(*) FROM pay_method", [](Tx& tx) {
    for (const auto& m : kDefaultPayMethods) {
      (void)tx.Exec("INSERT INTO pay_method (code, name, sort_order, is_cash) VALUES (?, ?, ?, ?)",
                    {m.code, m.name, m.sort_order, m.is_cash});
    }
  });
}

void psiSeedPartnerTypes(Database& db) {
  for (auto [code, name, sort_order] :
       {std::tuple<std::string_view, std::string_view, int>{"supplier", "供应商", 1}, {"customer", "客户", 2}}) {
    // Skipped when a type of that name exists, whatever its code. Unlike
    // INSERT OR IGNORE this takes no id from the sequence on every opening.
    (void)db.Exec(
        "INSERT INTO partner_type (code, name, sort_order, built_in) SELECT ?, ?, ?, 1 "
        "WHERE NOT EXISTS (SELECT 1 FROM partner_type WHERE name = ?)",
        {code, name, sort_order, name});
  }
}

}  // namespace orlu::db
