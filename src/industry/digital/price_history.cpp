/*
 * Reads and writes product prices. recordPriceTx and record_price insert rows into price_history,
 * and get_price_history and get_price_alerts read those rows merged with the counted purchase
 * lines of kPurchaseLines (and, for history, the counted sales lines). Both readers limit their
 * rows to a window whose first day comes from window_days and window_start. The window is compared
 * as a date against the first ten characters of each stamp. get_price_alerts aggregates per
 * product in SQL, then decides in C++ which alerts each product earns.
 */
#include "industry/digital/price_history.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/json.h"
#include "industry/action_params.h"

namespace orlu::industry::digital {

namespace {

inline constexpr const char* kRecordEmpty = "商品ID和价格不能为空";
inline constexpr const char* kNoProduct = "请选择商品";

constexpr std::int64_t kDefaultWindowDays = 90;
// Beyond any stored date: the window then holds everything.
constexpr std::int64_t kLongestWindowDays = 700'000;

// Zero or a negative count falls back to the default. For example, -5 gives 90 and 30 stays 30.
std::int64_t window_days(std::int64_t days) { return days <= 0 ? kDefaultWindowDays : days; }

// The first day of a window of `days` days: the current UTC date minus
// `days`, as YYYY-MM-DD.
std::string window_start(std::int64_t days) {
  using namespace std::chrono;
  const auto today = floor<std::chrono::days>(now());
  // Capping the subtraction keeps a very large request in the range of calendar dates; for
  // example, 1'000'000 days is cut to 700'000.
  const year_month_day first{today - std::chrono::days(std::min(days, kLongestWindowDays))};
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(first.year()), static_cast<unsigned>(first.month()),
                     static_cast<unsigned>(first.day()));
}

// The counted lines of purchase orders as (product_id, price, at, source).
constexpr const char* kPurchaseLines =
    "SELECT i.product_id AS product_id, i.price AS price, o.order_date AS at, '采购单' || o.order_no AS source "
    "FROM purchase_order_item i JOIN purchase_order o ON o.id = i.order_id "
    "WHERE o.status = 1 AND i.price > 0";

}  // namespace

Status recordPriceTx(db::Queryer& tx, std::int64_t product_id, std::string_view price_type, std::string_view source,
                     double price) {
  // Answers success rather than an error, so a caller's transaction can pass every line. !(price >
  // 0) also skips a NaN price, which price <= 0 would let through.
  if (product_id == 0 || !(price > 0)) return {};
  auto done =
      tx.Exec("INSERT INTO price_history (product_id, price_type, price, source, recorded_at) VALUES (?, ?, ?, ?, ?)",
              {product_id, price_type, price, source, local_datetime(now())});
  if (!done) return std::unexpected(done.error());
  return {};
}

Status record_price(db::Database& db, const PriceRecordParams& p) {
  // Unlike recordPriceTx, a missing product or a non-positive price is an invalid-input error
  // here.
  if (p.product_id == 0 || !(p.price > 0)) return fail(ErrorKind::invalid_input, kRecordEmpty);
  const std::string type = p.price_type.empty() ? "manual" : p.price_type;
  const std::string source = p.source.empty() ? "手动记录" : p.source;
  return recordPriceTx(db, p.product_id, type, source, p.price);
}

Result<std::vector<PricePoint>> get_price_history(db::Database& db, const PriceHistoryParams& p) {
  if (p.product_id == 0) return fail(ErrorKind::invalid_input, kNoProduct);
  // ?1 is bound once and reused in all three branches. Stored rows keep their own type, purchase
  // lines become 'purchase' and sales lines become 'sale'. date(substr(...)) lets full stamps and
  // bare order dates meet the same ?2 bound, and an empty ?3 keeps every type.
  auto rows =
      db.Query(fmt::format("SELECT product_id, price_type, price, source, recorded_at FROM ("
                           "SELECT product_id, price_type, price, COALESCE(source, '') AS source, "
                           "COALESCE(recorded_at, '') AS recorded_at FROM price_history WHERE product_id = ?1 "
                           "UNION ALL SELECT product_id, 'purchase', price, source, at FROM ({}) WHERE product_id = ?1 "
                           "UNION ALL SELECT i.product_id, 'sale', i.price, '销售单' || o.order_no, o.order_date "
                           "FROM sales_order_item i JOIN sales_order o ON o.id = i.order_id "
                           "WHERE i.product_id = ?1 AND o.status = 1 AND i.price > 0"
                           ") WHERE date(substr(recorded_at, 1, 10)) >= ?2 AND (?3 = '' OR price_type = ?3) "
                           "ORDER BY recorded_at ASC",
                           kPurchaseLines),
               {p.product_id, window_start(window_days(p.days)), p.price_type});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PricePoint> list;
  for (const auto& r : *rows) {
    list.push_back(PricePoint{
        .product_id = r.get_int(0),
        .price_type = r.get_text(1),
        .price = r.get_double(2),
        .source = r.get_text(3),
        .recorded_at = r.get_text(4),
    });
  }
  return list;
}

Result<std::vector<PriceAlert>> get_price_alerts(db::Database& db, const PriceAlertParams& p) {
  // The same normalized days go into the window and into the message, so the text names the window
  // actually used.
  const std::int64_t days = window_days(p.days);
  // Per product bought in the window: the latest purchase price (greatest
  // stamp as text, so a recorded time of a day follows that day's bare order
  // date), the average and count of its purchase prices in the window, and
  // its last selling price on the latest sale date, in or out of the window.
  auto rows = db.Query(
      fmt::format("WITH bought AS ("
                  "SELECT product_id, price, COALESCE(recorded_at, '') AS at FROM price_history "
                  "WHERE price_type = 'purchase' "
                  "UNION ALL SELECT product_id, price, at FROM ({})"
                  "), win AS (SELECT product_id, price, at FROM bought WHERE date(substr(at, 1, 10)) >= ?1), "
                  "stats AS (SELECT product_id, AVG(price) AS average, COUNT(*) AS n, MAX(at) AS latest_at "
                  "FROM win GROUP BY product_id) "
                  "SELECT s.product_id, COALESCE(p.name, ''), s.average, s.n, "
                  "(SELECT w.price FROM win w WHERE w.product_id = s.product_id AND w.at = s.latest_at LIMIT 1), "
                  "COALESCE((SELECT i.price FROM sales_order_item i JOIN sales_order o ON o.id = i.order_id "
                  "WHERE i.product_id = s.product_id AND o.status = 1 AND i.price > 0 "
                  "ORDER BY o.order_date DESC LIMIT 1), 0) "
                  "FROM stats s LEFT JOIN product p ON p.id = s.product_id ORDER BY s.product_id",
                  kPurchaseLines),
      {window_start(days)});
  if (!rows) return std::unexpected(rows.error());
  std::vector<PriceAlert> list;
  for (const auto& r : *rows) {
    const std::int64_t product_id = r.get_int(0);
    const std::string name = r.get_text(1);
    const double average = r.get_double(2);
    const std::int64_t count = r.get_int(3);
    const double latest = r.get_double(4);
    const double last_sale = r.get_double(5);
    // Two or more purchases are needed, because one price would only be compared with itself. For
    // example, 100 then 160 average 130; 160 > 156, so an alert is given. For 100 then 150, 150 >
    // 150 is false, so none is.
    if (count >= 2 && average > 0 && latest > average * 1.2) {
      list.push_back(PriceAlert{
          .product_id = product_id,
          .product_name = name,
          .alert_type = "above_avg",
          .latest_price = latest,
          .ref_price = average,
          .message = fmt::format("{} 最新采购价 ¥{:.2f} 高于近{}天均价 ¥{:.2f} 超20%", name, latest, days, average),
      });
    }
    // last_sale is 0 for a product never sold, which skips this check. Both alerts may be given
    // for one product.
    if (last_sale > 0 && latest > last_sale) {
      list.push_back(PriceAlert{
          .product_id = product_id,
          .product_name = name,
          .alert_type = "above_sale",
          .latest_price = latest,
          .ref_price = last_sale,
          .message = fmt::format("{} 最新采购价 ¥{:.2f} 高于最近销售价 ¥{:.2f}，可能亏本", name, latest, last_sale),
      });
    }
  }
  return list;
}

}  // namespace orlu::industry::digital
