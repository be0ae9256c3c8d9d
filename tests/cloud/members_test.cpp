#include "cloud/members.h"

#include <gtest/gtest.h>

#include "cloud/session.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

using testing::FakeReply;

class MembersTest : public testing::FakeCloudTest {};

TEST_F(MembersTest, NothingWithoutALogin) {
  EXPECT_EQ(Json(PsiMemberList()), (Json{{"success", false}, {"message", "未登录"}, {"members", nullptr}}));
  EXPECT_EQ(Json(PsiRoleList()), (Json{{"success", false}, {"message", "未登录"}, {"roles", nullptr}}));
  EXPECT_EQ(Json(PsiPermCodes()), (Json{{"success", false}, {"message", "未登录"}, {"codes", nullptr}}));
  EXPECT_EQ(Json(PsiMemberDelete(1)), (Json{{"success", false}, {"message", "未登录"}}));
  EXPECT_EQ(PsiRoleCreate("r", {}, "all").message, "未登录");
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(MembersTest, MembersAreKeptAtTheService) {
  sign_in_owner();
  std::string token = loadSessionLocal();
  ActionResult created = PsiMemberCreate("clerk", "pw1234", "小李", "137", 5);
  EXPECT_TRUE(created.success);
  EXPECT_EQ(created.message, "成员已创建");
  auto sent = cloud_.last("/api/member");
  EXPECT_EQ(sent->bearer(), token);
  EXPECT_EQ(
      sent->json(),
      (Json{{"username", "clerk"}, {"password", "pw1234"}, {"nick_name", "小李"}, {"phone", "137"}, {"role_id", 5}}));

  MemberListResult list = PsiMemberList();
  ASSERT_TRUE(list.success);
  ASSERT_TRUE(list.members);
  ASSERT_EQ(list.members->size(), 1u);
  auto id = (*list.members)[0].id;
  EXPECT_EQ((*list.members)[0].nick_name, "小李");

  ASSERT_TRUE(PsiMemberUpdate(id, "小李子", "138", 6, 0, "").success);
  auto path = "/api/member/" + std::to_string(id);
  EXPECT_EQ(cloud_.last(path)->method, "PUT");
  EXPECT_EQ(cloud_.last(path)->json(),
            (Json{{"nick_name", "小李子"}, {"phone", "138"}, {"role_id", 6}, {"status", 0}}));
  ASSERT_TRUE(PsiMemberUpdate(id, "小李子", "138", 6, 1, "newpw1").success);
  EXPECT_EQ(cloud_.last(path)->json()["password"], "newpw1");

  ActionResult removed = PsiMemberDelete(id);
  EXPECT_TRUE(removed.success);
  EXPECT_EQ(cloud_.last(path)->method, "DELETE");
  EXPECT_EQ(cloud_.last(path)->body, "");
  ActionResult again = PsiMemberDelete(id);
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.message, "成员不存在");  // the service's message, unchanged
}

TEST_F(MembersTest, RolesAndCodes) {
  sign_in_owner();
  ASSERT_TRUE(PsiRoleCreate("店员", {}, "self").success);
  EXPECT_EQ(cloud_.last("/api/role")->body, R"({"name":"店员","perms":[],"data_scope":"self"})");
  RoleListResult roles = PsiRoleList();
  ASSERT_TRUE(roles.success);
  ASSERT_EQ(roles.roles->size(), 1u);
  auto id = (*roles.roles)[0].id;
  ASSERT_TRUE(PsiRoleUpdate(id, "店员", {"sales.create", "pos.use"}, "all").success);
  EXPECT_EQ(PsiRoleList().roles->at(0).perms, (std::vector<std::string>{"sales.create", "pos.use"}));
  ASSERT_TRUE(PsiRoleDelete(id).success);
  EXPECT_TRUE(PsiRoleList().roles->empty());

  PermCodesResult codes = PsiPermCodes();
  ASSERT_TRUE(codes.success);
  EXPECT_EQ(codes.codes->size(), 28u);
}

TEST_F(MembersTest, RepliesAsTheyCome) {
  sign_in_owner();
  cloud_.script("/api/member", FakeReply::ok());
  MemberListResult empty = PsiMemberList();
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(Json(empty)["members"], nullptr);

  cloud_.script("/api/member", FakeReply::refuse("没有权限", 403));
  EXPECT_EQ(PsiMemberList().message, "没有权限");
  EXPECT_EQ(PsiMemberCreate("a", "b", "c", "d", 1).message, "没有权限");

  cloud_.script("/api/role",
                FakeReply::ok({{{"id", 1}, {"name", "甲"}, {"perms", "oops"}}, {{"id", "x"}, {"name", "乙"}}}));
  RoleListResult roles = PsiRoleList();
  ASSERT_TRUE(roles.success);
  ASSERT_EQ(roles.roles->size(), 2u);  // parts that do not fit stay empty
  EXPECT_EQ(roles.roles->at(0).name, "甲");
  EXPECT_TRUE(roles.roles->at(0).perms.empty());
  EXPECT_EQ(roles.roles->at(1).id, 0);
  EXPECT_EQ(roles.roles->at(1).name, "乙");

  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  EXPECT_EQ(PsiRoleList().message, "网络连接失败，请检查网络");
  EXPECT_EQ(PsiRoleDelete(1).message, "网络连接失败，请检查网络");
}

}  // namespace
}  // namespace orlu::cloud
