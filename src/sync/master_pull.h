#pragma once
// The downward half of master-data synchronisation: the service's
// categories, brands, units, pay methods and products merged into the open
// book through the id map. The cloud wins for the small tables; a product is
// taken over only when the cloud's copy is newer. Each small table is merged
// in one write transaction of its own after its fetch; the statements of the
// products each stand on their own. A pull broken off keeps the small tables
// it merged and the product statements it ran.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "db/queryer.h"

namespace orlu::sync {

// What one pull sends besides the table: the login token and the open book's
// industry.
struct PullRequest {
  std::string_view token;
  std::string_view industry;
};

// The service's rows of `table_name` (deleted ones included) for the
// industry; empty on every failure, without a message.
Json fetchTable(const PullRequest& req, std::string_view table_name);

// Each answers the number of cloud rows taken over (updated, matched by
// name or code, inserted) from `rows`, the service's rows of its table.
int merge_categories(db::Queryer& q, const Json& rows);
// "product_brand" or "product_unit".
int merge_dict(db::Queryer& q, std::string_view table_name, const Json& rows);
int merge_pay_methods(db::Queryer& q, const Json& rows);
int merge_products(db::Queryer& q, const Json& rows);

// Runs `merge` on `rows`: on the book's handle in one write transaction of
// its own, so that a pull of another process on the same book at the same
// moment has either paired its rows before or waits until this one has; on a
// caller's transaction in that one. No rows: no transaction. The merge's
// count, or the failure of the transaction (nothing is then written).
[[nodiscard]] Result<int> merge_in_one_transaction(db::Queryer& q, const Json& rows,
                                                   const std::function<int(db::Queryer&, const Json&)>& merge);

// Fetch and merge one table each; the small tables' merges run as
// merge_in_one_transaction runs them, and a failed transaction counts 0.
int pullCategoriesMapped(db::Queryer& q, const PullRequest& req);
int pullDictMapped(db::Queryer& q, const PullRequest& req, std::string_view table_name);
int pullPayMethodsMapped(db::Queryer& q, const PullRequest& req);
int pullProductsMapped(db::Queryer& q, const PullRequest& req);
// The five pulls in order: categories, brands, units, pay methods, products.
int pullMasterMapped(db::Queryer& q, const PullRequest& req);

// Deletes the local row of a row the service deleted, except a brand that a
// live product uses and a category that a live product or another category
// uses (kept until a later pull finds it free). The id pair stays; no
// tombstone.
void applyLocalDictDelete(db::Queryer& q, std::string_view table_name, std::int64_t local_id);

// A live product matching by barcode, else code, else name with the same
// spec (empty matching only empty); 0 when none. Empty keys are not tried.
std::int64_t findLocalProduct(db::Queryer& q, std::string_view barcode, std::string_view code, std::string_view name,
                              std::string_view spec);

// A product code no product has yet (deleted ones count): the trimmed code,
// else the trimmed barcode, else "CY" + codeSeq; then "-1" .. "-59" after it;
// when all are taken, "-" + codeSeq after it, untested.
std::string uniqueLocalProductCode(db::Queryer& q, std::string_view code, std::string_view barcode);

// The book's highest product id + 1 (1 when it has none or cannot be read).
std::int64_t codeSeq(db::Queryer& q);

// The id of the first row of a lookup; none when there is none, it cannot be
// read or it is below 1.
std::optional<std::int64_t> found_id(db::Queryer& q, std::string_view sql, const db::Params& params);

// Whether a statement changed at least one row.
bool changed_row(const Result<db::ExecResult>& r);

// Pairs an unpaired cloud row of `table` with `match`, the local row found by
// its natural key, else with a row newly inserted by `insert_sql`; whether
// the row was taken over (a failed insert pairs nothing).
bool match_or_insert(db::Queryer& q, std::string_view table, std::int64_t cloud_id, std::optional<std::int64_t> match,
                     std::string_view insert_sql, const db::Params& insert_params);

// Whether a cloud row's `updated_at` is strictly newer than its local
// partner's, both compared in their normTime form; `local_time_sql` reads
// the partner's time (empty when NULL) by id. A partner that no longer exists
// is never older.
bool cloud_row_newer(db::Queryer& q, std::string_view local_time_sql, std::int64_t local_id,
                     std::string_view cloud_updated_at);

// The local date and time, "YYYY-MM-DD hh:mm:ss".
std::string nowLocal();

}  // namespace orlu::sync
