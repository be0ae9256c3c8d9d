// Workloads of the pick-list and putaway-task lists that a warehouse keeps
// open all day, on the generated 100k book with 20,000 pick lists and
// 20,000 putaway tasks of 5 lines each (filled once, at the first run).
#include <fmt/format.h>

#include <memory>
#include <string>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

constexpr int kTasks = 20000;
constexpr int kLinesPerTask = 5;

// Fills the pick and putaway tables of the book once; the program must have
// opened the book before, so that the tables exist.
void fill_tasks(RawDb& raw) {
  if (raw.scalar("SELECT COUNT(*) FROM wh_pick") >= kTasks) return;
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
    const std::string status = i % 3 == 0 ? "done" : "pending";
    const std::string person = fmt::format("拣货员{:02d}", i % 40);
    pick.bind(1, fmt::format("PL{:014d}", i)).bind(2, fmt::format("SO{:08d}", i)).bind(3, status).bind(4, person);
    pick.done();
    const auto pick_id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(raw.get()));
    task.bind(1, fmt::format("PA{:014d}", i)).bind(2, fmt::format("PO{:08d}", i)).bind(3, status).bind(4, person);
    task.done();
    const auto task_id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(raw.get()));
    for (int n = 1; n <= kLinesPerTask; ++n) {
      const std::string line_status = n <= i % (kLinesPerTask + 1) ? "picked" : "pending";
      pick_line.bind(1, pick_id).bind(2, std::int64_t{n}).bind(3, line_status).bind(4, std::int64_t{n});
      pick_line.done();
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
  env.open(BookKind::kRows100k);
  auto raw = std::make_shared<RawDb>(env.book(BookKind::kRows100k).file);
  fill_tasks(*raw);
  auto stmt = std::make_shared<Stmt>(raw->get(), baseline_sql);
  return {timed([&env, action, params] {
            env.call("PsiIndustryCall", Json::array({action, params}));
          }),
          timed([raw, stmt, pattern] {
            if (!pattern.empty()) stmt->bind(1, pattern);
            (void)rows_json(*stmt);
          }),
          [&env] { env.close(); }};
}

}  // namespace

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
