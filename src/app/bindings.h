#pragma once
// Registration of the bound operations, one function per area.
#include "app/app.h"
#include "app/binding.h"

namespace orlu {

void register_shell_bindings(App& app, BindingTable& table);
void register_startup_bindings(App& app, BindingTable& table);
void register_books_bindings(App& app, BindingTable& table);
// Manual backups and restores, and the automatic backups.
void register_backup_bindings(App& app, BindingTable& table);
void register_product_bindings(App& app, BindingTable& table);
void register_cloud_bindings(App& app, BindingTable& table);
// Categories, units, brands, pay methods, warehouses, partner types and partners.
void register_master_data_bindings(App& app, BindingTable& table);
// Purchase and sales orders.
void register_order_bindings(App& app, BindingTable& table);
// Stocktakes and stock transfers.
void register_stock_document_bindings(App& app, BindingTable& table);
// Payments, receivables and payables, partner funds, fund flows and trade records.
void register_finance_bindings(App& app, BindingTable& table);
// The stock log, low stock, the stock list and the home-page figures.
void register_stock_query_bindings(App& app, BindingTable& table);
// The report centre: overviews, daily reports, statistics and stock reports.
void register_report_bindings(App& app, BindingTable& table);
// The industry list, the current industry and the module-action entry.
void register_industry_bindings(App& app, BindingTable& table);
// Membership: the point rule, levels and members.
void register_vip_bindings(App& app, BindingTable& table);
// Stored-value cards and the compliance notice for stored value.
void register_vip_card_bindings(App& app, BindingTable& table);
// Cashier shifts and the cash-drawer log.
void register_pos_shift_bindings(App& app, BindingTable& table);
// Master-data synchronisation with the cloud service.
void register_sync_bindings(App& app, BindingTable& table);
// Encrypted cloud backups: back up, list, download, restore, delete.
void register_cloud_backup_bindings(App& app, BindingTable& table);
// The demo book and the sample data.
void register_sample_data_bindings(App& app, BindingTable& table);
void register_crm_bindings(App& app, BindingTable& table);
// The marketplace: merchant number, shop, relations, listings, tiers and prices.
void register_mall_bindings(App& app, BindingTable& table);
// Document sharing, import of shared documents and their acknowledgements.
void register_share_bindings(App& app, BindingTable& table);
// User feedback: submit, list one's own, upload screenshots.
void register_feedback_bindings(App& app, BindingTable& table);
// Diagnostic operations for tests; registered only when the test switch is set.
void register_test_bindings(App& app, BindingTable& table);

}  // namespace orlu
