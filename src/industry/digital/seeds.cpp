/*
 * Seeds a new digital book from static tables: the category names in display order, and three
 * compatibility rules. Each rule views its own constexpr array of value pairs through a span,
 * which seed_book walks right after writing that rule.
 */
#include "industry/digital/seeds.h"

#include <array>
#include <cstdint>
#include <span>

namespace orlu::industry::digital {

namespace {

constexpr std::array kCategories = {
    "CPU/处理器", "主板",          "内存",     "固态硬盘",  "机械硬盘", "显卡",        "电源",
    "机箱",       "散热器",        "显示器",   "键盘",      "鼠标",     "整机/笔记本", "手机",
    "平板电脑",   "智能手表/耳机", "网络设备", "打印/办公", "其他配件",
};

struct Pair {
  const char* source_value;
  const char* target_value;
  const char* note;
};

struct Rule {
  const char* rule_name;
  const char* source_type;
  const char* target_type;
  const char* match_field;
  const char* description;
  // Views an array with static storage, so a rule sits in a plain table without copying its pairs,
  // and the view never outlives them.
  std::span<const Pair> pairs;
};

constexpr Pair kSocketPairs[] = {
    {"LGA1700", "LGA1700", "Intel 12/13/14代"},
    {"LGA1851", "LGA1851", "Intel Core Ultra 2代"},
    {"AM5", "AM5", "AMD Ryzen 7000/8000/9000"},
    {"AM4", "AM4", "AMD Ryzen 1000~5000"},
};

constexpr Pair kMemoryPairs[] = {
    {"DDR5", "DDR5", "DDR5 内存"},
    {"DDR4", "DDR4", "DDR4 内存"},
};

// Each board form factor is listed with every case it fits, one row per pairing: ITX has four,
// mATX three and ATX two. No pair puts a larger board into a smaller case.
constexpr Pair kFormFactorPairs[] = {
    {"ATX", "ATX", "ATX主板装ATX机箱"},           {"ATX", "Full-Tower", "ATX主板装全塔机箱"},
    {"mATX", "ATX", "mATX主板装ATX机箱"},         {"mATX", "mATX", "mATX主板装mATX机箱"},
    {"mATX", "Full-Tower", "mATX主板装全塔机箱"}, {"ITX", "ATX", "ITX主板装ATX机箱"},
    {"ITX", "mATX", "ITX主板装mATX机箱"},         {"ITX", "ITX", "ITX主板装ITX机箱"},
    {"ITX", "Full-Tower", "ITX主板装全塔机箱"},
};

const Rule kRules[] = {
    {"CPU-主板接口匹配", "cpu", "motherboard", "interface_type", "CPU和主板必须使用相同的接口类型", kSocketPairs},
    {"主板-内存类型匹配", "motherboard", "memory", "memory_type", "主板和内存必须使用相同的DDR类型", kMemoryPairs},
    {"主板-机箱板型匹配", "motherboard", "case", "form_factor", "机箱必须支持主板的板型规格", kFormFactorPairs},
};

}  // namespace

Status seed_book(db::Queryer& db) {
  (void)db.Exec("DELETE FROM product_category");
  // Pre-incremented, so the categories get sort orders 1 through 19 in array order.
  std::int64_t sort_order = 0;
  for (const char* name : kCategories) {
    (void)db.Exec("INSERT INTO product_category (name, sort_order) VALUES (?, ?)", {name, ++sort_order});
  }
  for (const auto& rule : kRules) {
    auto inserted = db.Exec(
        "INSERT INTO compat_rule (rule_name, source_type, target_type, match_field, description) "
        "VALUES (?, ?, ?, ?, ?)",
        {rule.rule_name, rule.source_type, rule.target_type, rule.match_field, rule.description});
    if (!inserted) return std::unexpected(inserted.error());
    // Each pair's rule_id is the id that the rule's INSERT has just produced, which is why the
    // pairs are written inside the same loop pass, right after their rule.
    for (const auto& pair : rule.pairs) {
      (void)db.Exec("INSERT INTO compat_value (rule_id, source_value, target_value, note) VALUES (?, ?, ?, ?)",
                    {inserted->last_insert_id, pair.source_value, pair.target_value, pair.note});
    }
  }
  return {};
}

}  // namespace orlu::industry::digital
