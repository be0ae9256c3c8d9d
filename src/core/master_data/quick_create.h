#pragma once
// Quick-create of referenced records: records saved with names instead of
// ids get their ids here, and what does not exist yet is created on the spot.
// Every statement runs directly on the handle given (the book's database, not
// the caller's transaction), so what is created stays even when the calling
// save fails afterwards; on the book's handle a lookup and the insert it leads
// to share one write transaction of their own, so that saves at the same
// moment never create one name twice. Nothing here reports an error: a
// failed lookup counts as "not found", a failed insert gives id 0. Names are
// compared whole and exactly (letter case counts) after trimming white space
// from both ends.
#include <cstdint>
#include <string_view>

#include "core/master_data/product_records.h"
#include "core/orders/order_records.h"
#include "db/queryer.h"

namespace orlu::core {

// Fills `supplier_id`, `warehouse_id` and the lines' `product_id` from the
// names the order carries, where the ids are 0. A party is the first partner
// with exactly that name (any status), else a new one (code "P%04d" of the
// highest partner id plus one, remark "由分享/接口自动创建"), linked to the
// partner type "supplier" when that type exists.
void resolvePurchaseOrderRefs(db::Queryer& db, PsiPurchaseOrder& order);
// The same for a sales order, with the partner type "customer".
void resolveSalesOrderRefs(db::Queryer& db, PsiSalesOrder& order);
// Fills `category_id` (from a category path) and `brand_id` where they are 0,
// and adds the product's unit name to the unit list when it is not there.
void resolveProductRefs(db::Queryer& db, PsiProduct& product);

// The first warehouse with that name (any status), else a new one with the
// remark "制单时自动创建"; 0 for an empty name or a failed insert.
std::int64_t findOrCreateWarehouse(db::Queryer& db, std::string_view name);

// The two dictionaries of plain names.
enum class NamedTable { kProductBrand, kProductUnit };
// The first row with that name, else a new row with only the name; 0 for an
// empty name or a failed insert.
std::int64_t findOrCreateNamedRow(db::Queryer& db, NamedTable table, std::string_view name);

// The last category of a path of names separated by "/", each found under its
// parent or created; 0 for a path without names or when an insert fails.
std::int64_t findOrCreateCategoryPath(db::Queryer& db, std::string_view path);

// The first live product with the (trimmed) code, else with the (trimmed)
// name, else a new stock-tracked product with the code (or the next free code
// when the code is empty or taken), the unit ("个" when empty), both prices
// `price` and the remark "由分享自动创建". 0 when it can be neither found nor
// created. On the book's handle all of it runs in one write transaction of
// its own, so that concurrent saves never take the same code.
std::int64_t findOrCreateProduct(db::Queryer& db, std::string_view code, std::string_view name, std::string_view unit,
                                 double price);

// A service product: something sold without stock. The first live product
// whose name equals the trimmed name, whatever its status or stock tracking;
// else a new one with that name, unit "项", purchase price 0, sale price
// `price`, status 1, no stock tracking, the next free code and the remark
// "配镜开单自动创建（虚拟服务）". 0 for a blank name or when it can be
// neither found nor created. Runs like findOrCreateProduct.
std::int64_t findOrCreateServiceProduct(db::Queryer& db, std::string_view name, double price);

}  // namespace orlu::core
