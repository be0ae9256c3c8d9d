// Workloads of the pick-list and putaway-task lists that a warehouse keeps
// open all day, on the generated 100k book with 20,000 pick lists and
// 20,000 putaway tasks of 5 lines each (filled once, at the first run), and
// of making a pick list on the 1M book's 10,000 bound cells.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// The count of pick lists and also of putaway tasks. Once wh_pick holds at least this many rows,
// fill_tasks does nothing.
constexpr int kTasks = 20000;
// Five lines per header, so a full fill writes 100,000 pick lines and 100,000 putaway lines.
constexpr int kLinesPerTask = 5;

// Fills the pick and putaway tables of the book once; the program must have
// opened the book before, so that the tables exist.
void fill_tasks(RawDb& raw) {
  // Only wh_pick is counted. The putaway tables are written in the same transaction, so they are
  // taken to be full when the picks are.
  if (raw.scalar("SELECT COUNT(*) FROM wh_pick") >= kTasks) return;
  // One transaction covers all 40,000 headers and 200,000 lines. Without it, each insert would
  // commit on its own.
  raw.exec("BEGIN");
  Stmt pick(raw.get(),
            "INSERT INTO wh_pick (pick_no, warehouse_id, source_type, source_no, status, picker) "
            "VALUES (?1, 1, 'sale', ?2, ?3, ?4)");
  Stmt pick_line(raw.get(),
                 "INSERT INTO wh_pick_item (pick_id, product_id, quantity, status, sort_order) "
                 "VALUES (?1, ?2, 1, ?3, ?4)");
  Stmt task(raw.get(),
            "INSERT INTO wh_putaway (putaway_no, warehouse_id, source_type, source_no, status, operator) "
            "VALUES (?1, 1, 'purchase', ?2, ?3, ?4)");
  Stmt task_line(raw.get(),
                 "INSERT INTO wh_putaway_item (putaway_id, product_id, quantity, status, sort_order) "
                 "VALUES (?1, ?2, 1, ?3, ?4)");
  for (int i = 1; i <= kTasks; ++i) {
    // Every third header is done: 6,666 of the 20,000 are done, the rest pending.
    const std::string status = i % 3 == 0 ? "done" : "pending";
    // There are forty names, numbered 00 to 39 by i % 40. The same name fills picker and operator.
    // Name 07 goes to i = 7, 47, 87 and so on, which is 500 tasks; the ListPutaways keyword below
    // finds exactly these.
    const std::string person = fmt::format("拣货员{:02d}", i % 40);
    // The numbers are zero-padded. For i = 42 this gives "PL" plus 14 digits ending in 42, and
    // "SO00000042".
    pick.bind(1, fmt::format("PL{:014d}", i)).bind(2, fmt::format("SO{:08d}", i)).bind(3, status).bind(4, person);
    pick.done();
    // The id of the header just inserted becomes its lines' pick_id. It must be read before the
    // next insert on the connection replaces it.
    const auto pick_id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(raw.get()));
    task.bind(1, fmt::format("PA{:014d}", i)).bind(2, fmt::format("PO{:08d}", i)).bind(3, status).bind(4, person);
    task.done();
    const auto task_id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(raw.get()));
    for (int n = 1; n <= kLinesPerTask; ++n) {
      const std::string line_status = n <= i % (kLinesPerTask + 1) ? "picked" : "pending";
      pick_line.bind(1, pick_id).bind(2, std::int64_t{n}).bind(3, line_status).bind(4, std::int64_t{n});
      pick_line.done();
      // Putaway lines mirror the pick lines: a picked line becomes done, so both lists have the
      // same done counts per header.
      task_line.bind(1, task_id).bind(2, std::int64_t{n}).bind(3, line_status == "picked" ? "done" : "pending");
      task_line.bind(4, std::int64_t{n});
      task_line.done();
    }
  }
  raw.exec("COMMIT");
}

// The program's list action against one hand-written query of the same rows.
Sides task_list(Env& env, const std::string& action, const std::string& params, const std::string& baseline_sql,
                const std::string& pattern) {
  // Opens the 100k book through the program first, then works on a second connection. Filling
  // happens in setup, so only the list action and the one baseline query are timed.
  env.open(BookKind::kRows100k);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows100k).file);
  fill_tasks(*raw);
  auto stmt = std::make_shared<Stmt>(raw->get(), baseline_sql);
  return {timed([&env, action, params] {
            env.call("PsiIndustryCall", Json::array({action, params}));
          }),
          timed([raw, stmt, pattern] {
            // An empty pattern means the baseline has no placeholder (ListPicks). Otherwise the
            // pattern is bound once as ?1 and serves all three LIKE tests.
            if (!pattern.empty()) stmt->bind(1, pattern);
            (void)rows_json(*stmt);
          }),
          [&env] { env.close(); }};
}

// The pick list's line count. Lines are spread over the products by a fixed stride, so every run
// routes the same lines.
constexpr int kPickLines = 1000;

// The 1,000 lines of the pick list: products bound to cells all over the tree.
Json pick_lines(RawDb& raw) {
  Json items = Json::array();
  // Products whose code starts with B, in id order. The fixed order lets line k pick the same
  // product on every run.
  Stmt s(raw.get(), "SELECT id FROM product WHERE code LIKE 'B%' ORDER BY id");
  std::vector<std::int64_t> products;
  while (s.step()) products.push_back(s.int_at(0));
  if (products.empty()) fail_workload("no products");
  for (int k = 0; k < kPickLines; ++k) {
    const auto at = static_cast<std::size_t>(k) * 37 % products.size();
    // sku_id 0 asks for a cell bound to the product itself; bare_pick matches this with its
    // bound_sku_id of 0. Quantities cycle through 1, 2, 3, 4.
    items.push_back({{"product_id", products[at]}, {"sku_id", 0}, {"quantity", 1 + k % 4}});
  }
  return items;
}

// Takes away the pick lists a run made, so that the next run's number is free.
void drop_picks(RawDb& raw, std::int64_t above) {
  Stmt lines(raw.get(), "DELETE FROM wh_pick_item WHERE pick_id > ?1");
  Stmt heads(raw.get(), "DELETE FROM wh_pick WHERE id > ?1");
  // Lines go before headers; both deletes take only ids above the maximum seen at setup.
  lines.bind(1, above).done();
  heads.bind(1, above).done();
}

// The pick list by hand: the bound cells of the lines and their ancestors'
// names in two reads, the route sorted on the stored paths, then the header
// and the lines written in one transaction.
void bare_pick(RawDb& raw, const Json& items) {
  // One pick line as bare_pick builds it. cell and path stay 0 and empty when no bound cell is
  // found, and names holds the ancestors' names joined by '/'.
  struct Line {
    std::int64_t product = 0;
    double quantity = 0;
    std::int64_t cell = 0;
    std::string path;
    std::string names;
  };
  // json_each gives each item's zero-based array index as key. The subquery takes the lowest-id
  // cell bound to the item's product with no SKU binding, returned as "id path" in one text.
  Stmt cells(raw.get(),
             "SELECT j.key, (SELECT l.id || ' ' || COALESCE(l.path, '') FROM wh_location l WHERE l.bound_product_id = "
             "j.value ->> '$.product_id' AND COALESCE(l.bound_sku_id, 0) = 0 ORDER BY l.id LIMIT 1) "
             "FROM json_each(?1) j");
  Stmt names(raw.get(), "SELECT id, name FROM wh_location WHERE id IN (SELECT value FROM json_each(?1))");
  std::vector<Line> lines;
  // Lines are pushed in item order, so an item's json_each key indexes its line directly.
  for (const auto& item : items)
    lines.push_back({item["product_id"].get<std::int64_t>(), item["quantity"].get<double>()});
  cells.bind(1, items.dump());
  std::map<std::int64_t, std::string> node_names;
  Json wanted = Json::array();
  while (cells.step()) {
    Line& line = lines[static_cast<std::size_t>(cells.int_at(0))];
    const std::string found = cells.text_at(1);
    // An empty result leaves the line with cell 0 and no path. Such lines sort after all routed
    // lines and are written with location 0.
    if (found.empty()) continue;
    // The text splits at its first space. "123 /1/5/123/" gives cell 123 and path "/1/5/123/".
    const auto space = found.find(' ');
    line.cell = std::stoll(found.substr(0, space));
    line.path = found.substr(space + 1);
    // The scan starts after the path's first character and reads each id up to its '/'.
    // "/1/5/123/" yields 1, 5 and 123. An id not followed by '/' is not read.
    for (std::size_t from = 1, to; (to = line.path.find('/', from)) != std::string::npos; from = to + 1) {
      const std::int64_t id = std::stoll(line.path.substr(from, to - from));
      // emplace succeeds only for an id not yet seen, so each ancestor is asked for once, however
      // many lines share it.
      if (node_names.emplace(id, std::string()).second) wanted.push_back(id);
    }
  }
  cells.reset();
  // All names come back in one read, with the id list passed as a JSON array to json_each.
  names.bind(1, wanted.dump());
  while (names.step()) node_names[names.int_at(0)] = names.text_at(1);
  names.reset();
  for (Line& line : lines) {
    for (std::size_t from = 1, to; (to = line.path.find('/', from)) != std::string::npos; from = to + 1) {
      // An id with no row in wh_location keeps the empty name from emplace and is skipped, so a
      // missing node leaves no empty segment between slashes.
      const std::string& name = node_names[std::stoll(line.path.substr(from, to - from))];
      if (name.empty()) continue;
      if (!line.names.empty()) line.names += '/';
      line.names += name;
    }
  }
  std::ranges::stable_sort(lines, [](const Line& a, const Line& b) {
    // Lines with a path come before lines without. Paths compare as text, so "/1/10/" sorts before
    // "/1/2/". The stable sort keeps item order among equal paths and among lines without a path.
    if (a.path.empty() || b.path.empty()) return !a.path.empty() && b.path.empty();
    return a.path < b.path;
  });
  // IMMEDIATE takes the write lock when the transaction begins, not at the first insert.
  raw.exec("BEGIN IMMEDIATE");
  Stmt head(raw.get(),
            "INSERT INTO wh_pick (pick_no, warehouse_id, source_type, source_id, source_no, status, remark) "
            "VALUES ('PL-bench-baseline', 1, 'manual', 0, '', 'pending', '')");
  head.done();
  const auto pick_id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(raw.get()));
  Stmt line_row(raw.get(),
                "INSERT INTO wh_pick_item (pick_id, product_id, sku_id, location_id, location_path, quantity, status, "
                "sort_order) VALUES (?1, ?2, 0, ?3, ?4, ?5, 'pending', ?6)");
  std::int64_t position = 0;
  for (const Line& line : lines) {
    line_row.bind(1, pick_id).bind(2, line.product).bind(3, line.cell).bind(4, line.names).bind(5, line.quantity);
    // sort_order runs 1, 2, 3 and so on in route order, so the stored order matches the sorted
    // path order.
    line_row.bind(6, ++position).done();
  }
  raw.exec("COMMIT");
}

}  // namespace

// Order 169 on the 1M book. The program side is timed around the call alone, then its routed lines
// are counted and its picks are dropped. The baseline times bare_pick and drops likewise.
ORLU_BENCHMARK(
    {.order = 169,
     .name = "`CreatePick` with 1,000 lines, 10,000 bound cells (1M book)",
     .baseline = "hand-written SQL: cells and path names in two reads, one write transaction",
     .setup = [](Env& env) -> Sides {
       env.open(BookKind::kRows1M);
       auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows1M).file);
       // Fails setup unless at least kBoundCells cells are bound to a product.
       if (raw->scalar("SELECT COUNT(*) FROM wh_location WHERE bound_product_id > 0") < kBoundCells) {
         fail_workload("the 1M book has no bound cells");
       }
       // The highest pick id before any run; every pick above it is made by a run and removed
       // afterwards. An empty table gives 0.
       const std::int64_t above = raw->scalar("SELECT COALESCE(MAX(id), 0) FROM wh_pick");
       const Json items = pick_lines(*raw);
       const std::string params = Json{{"source_type", "manual"}, {"warehouse_id", 1}, {"items", items}}.dump();
       // Shared, so the note below shows the count taken after the latest program run.
       auto lines = std::make_shared<std::int64_t>(0);
       return {[&env, raw, params, above, lines] {
                 const auto start = std::chrono::steady_clock::now();
                 env.call("PsiIndustryCall", Json::array({"warehousing.CreatePick", params}));
                 const double ms =
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                 *lines = raw->scalar(
                     "SELECT COUNT(*) FROM wh_pick_item WHERE location_id > 0 AND "
                     "location_path <> ''");
                 // Dropping after every run keeps the table the same size for the next run of
                 // either side.
                 drop_picks(*raw, above);
                 return ms;
               },
               [raw, items, above] {
                 const auto start = std::chrono::steady_clock::now();
                 bare_pick(*raw, items);
                 const double ms =
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                 drop_picks(*raw, above);
                 return ms;
               },
               [&env, raw, above] {
                 // Teardown drops once more, in case the last run ended between writing and
                 // dropping, then closes the book.
                 drop_picks(*raw, above);
                 env.close();
               },
               [lines] { return fmt::format("lines routed to a named cell: {}", *lines); }};
     }});

// Order 170. The baseline reads the 300 newest headers backwards on id, then joins their lines.
// TOTAL(i.status <> 'pending') counts lines not pending, as a float, and a header with no lines
// counts 0.
ORLU_BENCHMARK({.order = 170,
                .name = "`ListPicks`, newest 300 of 20,000 pick lists",
                .baseline = "one query backwards on the ids, line counts grouped on the line index",
                .setup = [](Env& env) {
                  return task_list(env, "ListPicks", "{}",
                                   "SELECT h.*, COUNT(i.id) AS item_count, TOTAL(i.status <> 'pending') AS done_count "
                                   "FROM (SELECT * FROM wh_pick ORDER BY id DESC LIMIT 300) h "
                                   "LEFT JOIN wh_pick_item i ON i.pick_id = h.id GROUP BY h.id ORDER BY h.id DESC",
                                   "");
                }});

// Order 171. The keyword matches the 500 tasks of name 07, and the baseline keeps their newest
// 300.
ORLU_BENCHMARK({.order = 171,
                .name = "`ListPutaways` with an operator keyword, 20,000 tasks",
                .baseline = "one query with the three LIKE tests, line counts grouped on the line index",
                .setup = [](Env& env) {
                  return task_list(
                      env, "ListPutaways", R"({"keyword":"拣货员07"})",
                      "SELECT h.*, COUNT(i.id) AS item_count, TOTAL(i.status <> 'pending') AS done_count "
                      "FROM (SELECT * FROM wh_putaway WHERE putaway_no LIKE ?1 OR source_no LIKE ?1 "
                      "OR operator LIKE ?1 ORDER BY id DESC LIMIT 300) h "
                      "LEFT JOIN wh_putaway_item i ON i.putaway_id = h.id GROUP BY h.id ORDER BY h.id DESC",
                      "%拣货员07%");
                }});

}  // namespace orlu::bench
