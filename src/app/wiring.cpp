#include "app/wiring.h"

#include "books/book_schema.h"
#include "core/documents/document_events.h"
#include "industry/book_tables.h"
#include "industry/commission/calc.h"
#include "industry/registry.h"
#include "network/crm_contact_offer.h"
#include "pos/member_figures.h"
#include "pos/pos_migrations.h"
#include "pos/vip_order_events.h"
#include "pos/vip_wallet.h"
#include "sync/vip_sync.h"

namespace orlu {

void wire_book_schema() {
  books::SchemaExtension pos_tables;
  pos_tables.create = [](db::Database& db, const std::string&) -> Status {
    pos::psiVipMigrate(db);
    return {};
  };
  pos_tables.migrate = [](db::Database& db, const std::string&) {
    pos::psiPosShiftMigrate(db);
    pos::psiVipMigrate(db);
  };
  pos_tables.version = [](const std::string&) { return pos::pos_migrations_text(); };
  books::SchemaExtension module_tables;
  module_tables.create = industry::create_module_tables;
  module_tables.migrate = industry::migrate_module_tables;
  module_tables.version = industry::module_tables_text;
  books::install_schema_extensions({std::move(pos_tables), std::move(module_tables)});
}

void wire_features() {
  industry::register_builtin_modules();
  wire_book_schema();
  // After a sales order's change the member's totals and wallet come first;
  // subscribers installed later (the commission) run behind them.
  core::install_document_subscribers(
      {pos::vip_order_subscriber(), crm_contact_subscriber(), industry::commission::commission_subscriber()});
  // The core's orders and reports read the membership's figures through the
  // point of sale.
  core::install_member_figures(pos::member_figures());
  // A member without a cloud id gets one by the membership push of the
  // master-data synchronisation.
  pos::install_vip_master_push(sync::pushVipMaster);
}

}  // namespace orlu
