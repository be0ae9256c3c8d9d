// Partners and partner types: codes, type links, lists, deletion guards,
// find-or-create and the contact offer that follows a save.
#include "core/master_data/partners.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fake_crm_client.h"
#include "support/master_data_fixture.h"

namespace orlu::core {
namespace {

using orlu::testing::FakeCrmClient;
using orlu::testing::ScopedCrmClient;

// The fixture drives the bound operations through call and reads tables through scalar and db().
// SetUp looks up the two seeded partner types by code, so the tests do not depend on their ids.
class Partners : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    supplier_ = scalar("SELECT id FROM partner_type WHERE code='supplier'");
    customer_ = scalar("SELECT id FROM partner_type WHERE code='customer'");
  }
  // Wraps the partner in a one-element array, the argument list that PsiSavePartner takes.
  Json save(Json partner) { return call("PsiSavePartner", Json::array({std::move(partner)})); }
  // Saves a new partner, checks the save message and returns the new id. An empty types vector
  // still sends an empty type_ids list.
  std::int64_t add(const std::string& name, std::vector<std::int64_t> types = {}, const std::string& phone = "") {
    Json r = save({{"name", name}, {"phone", phone}, {"type_ids", types}});
    EXPECT_EQ(r["message"], "保存成功");
    return r["data"]["id"];
  }
  // The stored links are sorted by type_id, so comparisons do not depend on the order they were
  // inserted in.
  std::vector<std::int64_t> links(std::int64_t partner) {
    std::vector<std::int64_t> ids;
    auto rows = db().Query("SELECT type_id FROM partner_type_link WHERE partner_id=? ORDER BY type_id", {partner});
    for (const auto& row : *rows) ids.push_back(row.get_int(0));
    return ids;
  }
  // Names come back in the order PsiListPartners returns them. Type id 0 applies no type filter.
  std::vector<std::string> listed_names(const std::string& keyword, std::int64_t type_id) {
    Json list = call("PsiListPartners", {keyword, type_id})["data"];
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p["name"]);
    return names;
  }

  // These stay 0 until SetUp has looked the types up.
  std::int64_t supplier_ = 0;
  std::int64_t customer_ = 0;
};

TEST_F(Partners, NewCodeFollowsTheHighestId) {
  // Id 41 is the highest, so the next partner gets id 42 and the code P0042, although partner 5
  // already holds P0042.
  exec("INSERT INTO partner (id, code, name) VALUES (5, 'P0042', '占号'), (41, 'X', '最大')");
  Json r = save({{"name", "新友商"}, {"code", ""}, {"status", 0}});
  EXPECT_EQ(r["message"], "保存成功");
  EXPECT_EQ(r["data"]["id"], 42);
  EXPECT_EQ(r["data"]["code"], "P0042") << "even though another partner has it";
  EXPECT_EQ(r["data"]["status"], 1);
  // A single space counts as a given code, so it is kept as sent and no code is generated.
  EXPECT_EQ(save({{"name", "自带码"}, {"code", " "}})["data"]["code"], " ") << "only an empty code is replaced";

  // An existing partner is stored as sent: an empty code stays empty, status 0 disables.
  EXPECT_EQ(save({{"id", 42}, {"name", "改名"}, {"code", ""}, {"status", 0}})["message"], "保存成功");
  // All four columns are checked at once: on an update, the empty code and status 0 are written
  // unchanged.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE id=42 AND code='' AND status=0 AND name='改名'"), 1);
  EXPECT_EQ(save({{"name", ""}})["message"], "友商名称不能为空");
}

TEST_F(Partners, TypeLinks) {
  // A duplicate, 0 and a negative id are sent; only one supplier link is stored, while the answer
  // echoes the list as sent.
  Json r = save({{"name", "甲"}, {"type_ids", {supplier_, supplier_, 0, -3}}});
  std::int64_t id = r["data"]["id"];
  EXPECT_EQ(r["data"]["type_ids"], Json({supplier_, supplier_, 0, -3})) << "answered as sent";
  EXPECT_EQ(links(id), std::vector<std::int64_t>{supplier_});

  // PsiSetPartnerTypes replaces the links. Type 999 does not exist, yet it is linked.
  EXPECT_EQ(call("PsiSetPartnerTypes", {id, {customer_, 999}})["message"], "已设置");
  EXPECT_EQ(links(id), (std::vector<std::int64_t>{customer_, 999})) << "unknown type ids are linked as sent";
  // This save sends no type_ids, and that clears every link of the partner.
  EXPECT_EQ(save({{"id", id}, {"name", "甲"}, {"status", 1}})["message"], "保存成功");
  EXPECT_TRUE(links(id).empty()) << "a save without type_ids removes them all";
  // Ids 0 and -1 are refused before any link is written.
  for (std::int64_t bad : {0, -1}) EXPECT_EQ(call("PsiSetPartnerTypes", {bad, {customer_}})["message"], "无效的友商");
}

TEST_F(Partners, AFailedLinkWriteLeavesNoPartner) {
  // The trigger aborts the first link insert. The partner row inserted before it must be rolled
  // back with it, so the table ends empty.
  exec("CREATE TRIGGER no_link BEFORE INSERT ON partner_type_link BEGIN SELECT RAISE(ABORT, '链接失败'); END");
  Json r = save({{"name", "乙"}, {"type_ids", {customer_}}});
  EXPECT_FALSE(r["success"]);
  // The database's own text follows a fixed prefix.
  EXPECT_EQ(r["message"], "数据库操作失败: 链接失败");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner"), 0);
}

TEST_F(Partners, ListFiltersAndTypes) {
  // A third type with sort_order 0; the type lists below place it ahead of the two seeded types.
  std::int64_t mine = exec("INSERT INTO partner_type (code, name, sort_order) VALUES ('', '代理', 0)");
  add("张三", {});
  add("李四", {customer_, mine, supplier_}, "13900001111");
  // The % in this name lets the keyword checks show that LIKE wildcards match only themselves.
  add("王%五", {customer_});

  EXPECT_EQ(listed_names("", 0), (std::vector<std::string>{"王%五", "李四", "张三"})) << "newest first, all";
  // A negative type id filters nothing, just as 0 does.
  EXPECT_EQ(listed_names("", -2), (std::vector<std::string>{"王%五", "李四", "张三"}));
  EXPECT_EQ(listed_names("", customer_), (std::vector<std::string>{"王%五", "李四"}));
  // 0000 occurs only in the phone number of the second partner.
  EXPECT_EQ(listed_names("0000", 0), std::vector<std::string>{"李四"}) << "phone matches";
  // Codes come from ids, so the first partner added holds P0001.
  EXPECT_EQ(listed_names("P0001", 0), std::vector<std::string>{"张三"}) << "code matches";
  EXPECT_EQ(listed_names("p0001", 0), std::vector<std::string>{"张三"}) << "ASCII letters in either case";
  EXPECT_TRUE(listed_names(" 张", 0).empty()) << "the keyword is not trimmed";
  EXPECT_EQ(listed_names("%", customer_), std::vector<std::string>{"王%五"}) << "% matches itself only";
  EXPECT_TRUE(listed_names("_", 0).empty()) << "_ matches itself only";
  EXPECT_TRUE(listed_names("王_五", 0).empty());
  // The keyword is bound as a value: the quoted text matches nothing, and all three partners are
  // still there.
  EXPECT_EQ(listed_names("'; DROP TABLE partner; --", 0), std::vector<std::string>{});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner"), 3);

  Json li = call("PsiListPartners", {"李", 0})["data"][0];
  // The types of a partner come back in type order, not in the order they were linked (customer,
  // mine, supplier).
  EXPECT_EQ(li["type_ids"], Json({mine, supplier_, customer_})) << "in type order";
  EXPECT_EQ(li["type_names"], Json({"代理", "供应商", "客户"}));

  // Every partner of a list carries its own types.
  Json all = call("PsiListPartners", {"", 0})["data"];
  // Newest first: index 0 is the last partner added, and index 2 is the one with no types, whose
  // lists are empty arrays.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["type_ids"], Json({customer_}));
  EXPECT_EQ(all[1]["type_ids"], Json({mine, supplier_, customer_}));
  EXPECT_EQ(all[2]["type_ids"], Json::array());
  EXPECT_EQ(all[2]["type_names"], Json::array());
}

TEST_F(Partners, PartnerTypes) {
  // Collects the name of each type an operation returns, in its order.
  auto type_names = [&](const char* op) {
    Json list = call(op)["data"];
    std::vector<std::string> names;
    for (const auto& t : list) names.push_back(t["name"]);
    return names;
  };
  std::int64_t member =
      exec("INSERT INTO partner_type (code, name, sort_order, built_in) VALUES ('member', '会员', 3, 1)");
  // The plain type list leaves out the new type until a partner is linked to it below, while both
  // category lists show it at once.
  EXPECT_EQ(type_names("PsiListPartnerTypes"), (std::vector<std::string>{"供应商", "客户"}));
  EXPECT_EQ(type_names("PsiListCustomerCategories"), (std::vector<std::string>{"供应商", "客户", "会员"}));
  EXPECT_EQ(type_names("PsiListSupplierCategories"), (std::vector<std::string>{"供应商", "客户", "会员"}));
  add("会员甲", {member});
  EXPECT_EQ(type_names("PsiListPartnerTypes"), (std::vector<std::string>{"供应商", "客户", "会员"}));

  auto save_type = [&](Json t) { return call("PsiSavePartnerType", Json::array({std::move(t)})); };
  // built_in 1 is sent, but the stored row has 0, so a save cannot make a type built in.
  Json added = save_type({{"code", "agent"}, {"name", "代理商"}, {"sort_order", 9}, {"built_in", 1}});
  EXPECT_EQ(added["message"], "添加成功");
  std::int64_t agent = added["data"]["id"];
  EXPECT_EQ(scalar("SELECT built_in FROM partner_type WHERE id=? AND code='agent'", {agent}), 0);
  // A second type with the same name and no id is refused by the save's own check.
  EXPECT_EQ(save_type({{"name", "代理商"}})["message"], "该类型已存在");
  // Renaming with an id onto an existing name reaches the database and fails on its UNIQUE
  // constraint, so the message is the database's text.
  Json clash = save_type({{"id", agent}, {"name", "客户"}});
  EXPECT_FALSE(clash["success"]);
  EXPECT_NE(clash["message"].get<std::string>().find("UNIQUE"), std::string::npos) << clash["message"];
  // The rename keeps the seeded type's code and its built_in flag, as the next check shows.
  EXPECT_EQ(save_type({{"id", customer_}, {"name", "顾客"}, {"sort_order", 7}})["message"], "保存成功")
      << "built-in types may be renamed";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_type WHERE id=? AND code='customer' AND built_in=1", {customer_}), 1);
  EXPECT_EQ(save_type({{"name", ""}})["message"], "类型名称不能为空");

  // Built-in types are refused before any check on use, so the message is the same with or without
  // partners.
  EXPECT_EQ(call("PsiDeletePartnerType", {customer_})["message"], "内置类型不可删除") << "even with no partner";
  EXPECT_EQ(call("PsiDeleteCustomerCategory", {supplier_})["message"], "内置类型不可删除");
  add("代理甲", {agent});
  // Once a partner is linked to agent, deleting the type is refused.
  EXPECT_EQ(call("PsiDeletePartnerType", {agent})["message"], "该类型下有友商，无法删除");

  // The supplier-category facade writes into partner_type too, with an empty code and built_in 0.
  Json category = call("PsiSaveSupplierCategory", Json::array({{{"name", "批发"}, {"sort_order", 4}}}));
  EXPECT_EQ(category["message"], "添加成功");
  std::int64_t wholesale = category["data"]["id"];
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_type WHERE id=? AND code='' AND built_in=0", {wholesale}), 1);
  EXPECT_EQ(call("PsiDeleteSupplierCategory", {wholesale})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_type WHERE id=?", {wholesale}), 0);
}

TEST_F(Partners, DeletionGuardsAndFunds) {
  std::int64_t buyer = add("买家", {customer_});
  std::int64_t seller = add("卖家", {supplier_});
  std::int64_t funded = add("往来", {customer_});
  // Each partner gets one kind of record: a sales order, a purchase order, or only a fund record.
  exec("INSERT INTO sales_order (order_no, order_date, customer_id, audit_status) VALUES ('SO1', '2026-01-01', ?, 0)",
       {buyer});
  exec("INSERT INTO purchase_order (order_no, order_date, supplier_id) VALUES ('PO1', '2026-01-01', ?)", {seller});
  exec("INSERT INTO partner_fund_record (partner_id, direction, amount, fund_date) VALUES (?, 'in', 5, '2026-01-01')",
       {funded});

  EXPECT_EQ(call("PsiDeletePartner", {buyer})["message"], "该友商已有关联销售订单，无法删除");
  EXPECT_EQ(call("PsiDeletePartner", {seller})["message"], "该友商已有关联采购订单，无法删除");
  // A fund record does not block deletion. The partner and its links go, and the fund row stays.
  EXPECT_EQ(call("PsiDeletePartner", {funded})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE id=?", {funded}), 0);
  EXPECT_TRUE(links(funded).empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner_fund_record WHERE partner_id=?", {funded}), 1) << "funds stay";
}

TEST_F(Partners, CustomerAndSupplierFacades) {
  // The fake CRM client records every contact offer for the checks at the end of the test.
  ScopedCrmClient crm(std::make_shared<FakeCrmClient>());
  std::int64_t both = add("两用", {customer_, supplier_});
  std::int64_t plain = add("无类型");
  // category_id 3 is sent, but the customer list below reports 0 and an empty category name.
  Json saved = call("PsiSaveCustomer", Json::array({{{"name", "老客"}, {"category_id", 3}, {"contact", "王"}}}));
  EXPECT_EQ(saved["message"], "保存成功");
  std::int64_t old_customer = saved["data"]["id"];
  // The generated code is P followed by the id, padded to four digits.
  EXPECT_EQ(saved["data"]["code"], fmt::format("P{:04d}", old_customer));
  EXPECT_EQ(links(old_customer), std::vector<std::int64_t>{customer_});
  EXPECT_EQ(call("PsiSaveCustomer", Json::array({{{"name", ""}}}))["message"], "名称不能为空");

  // Saving as a supplier adds the type and keeps the others.
  EXPECT_EQ(call("PsiSaveSupplier", Json::array({{{"id", old_customer}, {"name", "老客"}, {"status", 1}}}))["message"],
            "保存成功");
  EXPECT_EQ(links(old_customer), (std::vector<std::int64_t>{supplier_, customer_}));

  Json customers = call("PsiListCustomers", {""})["data"];
  ASSERT_EQ(customers.size(), 2u);
  EXPECT_EQ(customers[0]["name"], "老客");
  EXPECT_EQ(customers[0]["category_id"], 0);
  EXPECT_EQ(customers[0]["category_name"], "");
  // The customer facade answers without the type_ids field of the partner list.
  EXPECT_FALSE(customers[0].contains("type_ids"));
  EXPECT_EQ(call("PsiListSuppliers", {"两"})["data"].size(), 1u);

  // A partner with both types leaves the customers first and goes with the suppliers.
  EXPECT_EQ(call("PsiDeleteCustomer", {both})["message"], "已删除");
  EXPECT_EQ(links(both), std::vector<std::int64_t>{supplier_});
  EXPECT_EQ(call("PsiDeleteSupplier", {both})["message"], "已删除");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE id=?", {both}), 0);
  EXPECT_EQ(call("PsiDeleteCustomer", {plain})["message"], "已删除") << "no type left: the row goes";
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE id=?", {plain}), 0);

  exec("INSERT INTO sales_order (order_no, order_date, customer_id) VALUES ('SO1', '2026-01-01', ?)", {old_customer});
  EXPECT_EQ(call("PsiDeleteCustomer", {old_customer})["message"], "该客户已有关联销售订单，无法删除");
  exec("INSERT INTO purchase_order (order_no, order_date, supplier_id) VALUES ('PO1', '2026-01-01', ?)",
       {old_customer});
  EXPECT_EQ(call("PsiDeleteSupplier", {old_customer})["message"], "该供应商已有关联采购订单，无法删除");

  // Without the type, the facade lists every partner.
  exec("UPDATE partner_type SET code='' WHERE id=?", {customer_});
  EXPECT_EQ(call("PsiListCustomers", {""})["data"].size(), 1u);
  exec("INSERT INTO partner (name) VALUES ('散客')");
  // The partner inserted straight into the table, with no links at all, is counted as well.
  EXPECT_EQ(call("PsiListCustomers", {""})["data"].size(), 2u);

  // Offers run as process tasks, so the test waits until they are done before reading the recorded
  // calls.
  process_tasks().wait_idle();
  auto calls = crm->calls();
  ASSERT_EQ(calls.size(), 4u);  // two partner saves, two facade saves
  std::vector<Json> tags;
  for (const auto& c : calls) tags.push_back(c.second["tags"]);
  // One facade save is tagged with the customer type and the other with the supplier type, each
  // followed by psi.
  EXPECT_NE(std::find(tags.begin(), tags.end(), Json({"客户", "psi"})), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), Json({"供应商", "psi"})), tags.end());
}

TEST_F(Partners, FindOrCreate) {
  // The existing partner is disabled. Find-or-create still returns it and adds the customer link.
  std::int64_t disabled = exec("INSERT INTO partner (code, name, status) VALUES ('C1', '旧友商', 0)");
  EXPECT_EQ(findOrCreatePartner(db(), "旧友商", "customer"), disabled);
  EXPECT_EQ(links(disabled), std::vector<std::int64_t>{customer_});
  EXPECT_EQ(findOrCreatePartner(db(), "旧友商", "customer"), disabled) << "an existing link remains";
  EXPECT_EQ(links(disabled), std::vector<std::int64_t>{customer_});

  // No partner has this name, so one is created: active, with a generated code and the remark for
  // automatic creation.
  std::int64_t created = findOrCreatePartner(db(), "新来的", "supplier");
  ASSERT_GT(created, disabled);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM partner WHERE id=? AND code=? AND remark='由分享/接口自动创建' AND status=1",
                   {created, fmt::format("P{:04d}", created)}),
            1);
  EXPECT_EQ(links(created), std::vector<std::int64_t>{supplier_});
  // A trailing space makes a different name, so another partner is created with the next id.
  EXPECT_EQ(findOrCreatePartner(db(), "旧友商 ", "customer"), created + 1) << "exact names only";
  // An unknown type code creates the partner with no links.
  EXPECT_EQ(links(findOrCreatePartner(db(), "无类型", "nosuch")), std::vector<std::int64_t>{});
  // An empty name and a failed insert both answer 0 and not an id.
  EXPECT_EQ(findOrCreatePartner(db(), "", "customer"), 0);
  exec("CREATE TRIGGER no_partner BEFORE INSERT ON partner BEGIN SELECT RAISE(ABORT, 'x'); END");
  EXPECT_EQ(findOrCreatePartner(db(), "插不进", "customer"), 0);
}

TEST_F(Partners, ASaveReturnsBeforeTheContactOfferRuns) {
  ScopedCrmClient crm(std::make_shared<FakeCrmClient>());
  // hold keeps the fake client from finishing an offer, so the save has to answer while its offer
  // is still pending.
  crm->hold();
  std::int64_t mine = exec("INSERT INTO partner_type (code, name, sort_order) VALUES ('', '代理', 0)");
  Json r = save({{"name", "联系公司"},
                 {"contact", "赵六"},
                 {"phone", "139"},
                 {"remark", "备注"},
                 {"type_ids", {customer_, mine}}});
  EXPECT_EQ(r["message"], "保存成功");
  EXPECT_TRUE(crm->calls().empty()) << "the offer is still held";
  // Waits until the offer has started, then lets it finish.
  crm->wait_started(1);
  crm->release();
  process_tasks().wait_idle();

  save({{"name", "无联系人"}});
  process_tasks().wait_idle();
  auto calls = crm->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "crm.contact.create");
  // The tags are the partner's type names in type order, then psi. The partner name is sent as
  // company, and the contact is sent as name.
  EXPECT_EQ(calls[0].second, Json({{"name", "赵六"},
                                   {"company", "联系公司"},
                                   {"tags", {"代理", "客户", "psi"}},
                                   {"phone", "139"},
                                   {"note", "备注"}}));
  // Without a contact, the partner name is sent as name, and the company, phone and note fields
  // are left out.
  EXPECT_EQ(calls[1].second, Json({{"name", "无联系人"}, {"tags", {"psi"}}}));

  // Changing types afterwards starts no new offer.
  call("PsiSetPartnerTypes", {r["data"]["id"], {supplier_}});
  process_tasks().wait_idle();
  EXPECT_EQ(crm->calls().size(), 2u) << "setting types offers nothing";
}

}  // namespace
}  // namespace orlu::core
