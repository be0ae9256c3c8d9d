/*
 * Checks the member, role and permission-code calls against the fake service. Without a stored
 * login every call fails with kind refused, and nothing is sent. After sign_in_owner, each request
 * carries the stored session token as bearer and, for writes, a JSON body. List calls return a
 * Result holding an optional list, which is empty when the reply has no data. Refusals from the
 * service keep their message with kind remote, and an unreachable address gives the network
 * message, also remote.
 */
#include "cloud/members.h"

#include <gtest/gtest.h>

#include "cloud/session.h"
#include "support/cloud_fixture.h"

namespace orlu::cloud {
namespace {

using testing::FakeReply;

// Adds nothing to FakeCloudTest; it exists to name this group of tests.
class MembersTest : public testing::FakeCloudTest {};

// The failure's text, empty when `r` holds a value.
template <class T>
std::string failure_text(const Result<T>& r) {
  return r ? std::string() : r.error().message;
}

TEST_F(MembersTest, NothingWithoutALogin) {
  EXPECT_EQ(failure_text(list_cloud_members()), "未登录");
  EXPECT_EQ(failure_text(list_cloud_roles()), "未登录");
  EXPECT_EQ(failure_text(list_perm_codes()), "未登录");
  EXPECT_EQ(failure_text(delete_cloud_member(1)), "未登录");
  EXPECT_EQ(failure_text(create_cloud_role("r", {}, "all")), "未登录");
  // refused marks the missing login, which keeps it apart from the service's own refusals; those
  // are remote.
  EXPECT_EQ(delete_cloud_member(1).error().kind, ErrorKind::refused);
  EXPECT_TRUE(cloud_.received().empty());
}

TEST_F(MembersTest, MembersAreKeptAtTheService) {
  sign_in_owner();
  // The token kept locally by the sign-in is the one every request must carry.
  std::string token = loadSessionLocal();
  auto created = create_cloud_member("clerk", "pw1234", "小李", "137", 5);
  ASSERT_TRUE(created.has_value()) << created.error().message;
  EXPECT_EQ(created->message, "成员已创建");
  auto sent = cloud_.last("/api/member");
  EXPECT_EQ(sent->bearer(), token);
  EXPECT_EQ(
      sent->json(),
      (Json{{"username", "clerk"}, {"password", "pw1234"}, {"nick_name", "小李"}, {"phone", "137"}, {"role_id", 5}}));

  auto list = list_cloud_members();
  ASSERT_TRUE(list.has_value());
  ASSERT_TRUE(*list);
  ASSERT_EQ((*list)->size(), 1u);
  auto id = (**list)[0].id;
  EXPECT_EQ((**list)[0].nick_name, "小李");

  // With an empty password, the body leaves the password key out; the next call, with newpw1, adds
  // it.
  ASSERT_TRUE(update_cloud_member(id, "小李子", "138", 6, 0, "").has_value());
  auto path = "/api/member/" + std::to_string(id);
  EXPECT_EQ(cloud_.last(path)->method, "PUT");
  EXPECT_EQ(cloud_.last(path)->json(),
            (Json{{"nick_name", "小李子"}, {"phone", "138"}, {"role_id", 6}, {"status", 0}}));
  ASSERT_TRUE(update_cloud_member(id, "小李子", "138", 6, 1, "newpw1").has_value());
  EXPECT_EQ(cloud_.last(path)->json()["password"], "newpw1");

  EXPECT_TRUE(delete_cloud_member(id).has_value());
  EXPECT_EQ(cloud_.last(path)->method, "DELETE");
  // A delete names its member only in the path and sends an empty body.
  EXPECT_EQ(cloud_.last(path)->body, "");
  // The member is already gone, so the fake refuses the second delete.
  auto again = delete_cloud_member(id);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "成员不存在");  // the service's message, unchanged
  EXPECT_EQ(again.error().kind, ErrorKind::remote);
}

TEST_F(MembersTest, RolesAndCodes) {
  sign_in_owner();
  ASSERT_TRUE(create_cloud_role("店员", {}, "self").has_value());
  // The exact text pins the key order name, perms, data_scope, and shows that empty perms are sent
  // as [].
  EXPECT_EQ(cloud_.last("/api/role")->body, R"({"name":"店员","perms":[],"data_scope":"self"})");
  auto roles = list_cloud_roles();
  ASSERT_TRUE(roles.has_value());
  ASSERT_EQ((*roles)->size(), 1u);
  auto id = (**roles)[0].id;
  ASSERT_TRUE(update_cloud_role(id, "店员", {"sales.create", "pos.use"}, "all").has_value());
  EXPECT_EQ(list_cloud_roles().value()->at(0).perms, (std::vector<std::string>{"sales.create", "pos.use"}));
  ASSERT_TRUE(delete_cloud_role(id).has_value());
  EXPECT_TRUE(list_cloud_roles().value()->empty());

  auto codes = list_perm_codes();
  ASSERT_TRUE(codes.has_value());
  // The count is the one the fake serves; the call reads every code it is given.
  EXPECT_EQ((*codes)->size(), 28u);
}

TEST_F(MembersTest, RepliesAsTheyCome) {
  sign_in_owner();
  // A success with no data makes the call succeed but yields no list.
  cloud_.script("/api/member", FakeReply::ok());
  auto empty = list_cloud_members();
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->has_value());  // no data: no list

  // A 403 refusal keeps its message and is remote; a write to the same path gets the same refusal.
  cloud_.script("/api/member", FakeReply::refuse("没有权限", 403));
  EXPECT_EQ(failure_text(list_cloud_members()), "没有权限");
  EXPECT_EQ(list_cloud_members().error().kind, ErrorKind::remote);
  EXPECT_EQ(failure_text(create_cloud_member("a", "b", "c", "d", 1)), "没有权限");

  // Loose rows are kept: perms that are not an array read as empty, and the id "x" reads as 0.
  cloud_.script("/api/role",
                FakeReply::ok({{{"id", 1}, {"name", "甲"}, {"perms", "oops"}}, {{"id", "x"}, {"name", "乙"}}}));
  auto roles = list_cloud_roles();
  ASSERT_TRUE(roles.has_value());
  ASSERT_EQ((*roles)->size(), 2u);  // parts that do not fit stay empty
  EXPECT_EQ((*roles)->at(0).name, "甲");
  EXPECT_TRUE((*roles)->at(0).perms.empty());
  EXPECT_EQ((*roles)->at(1).id, 0);
  EXPECT_EQ((*roles)->at(1).name, "乙");

  // An accepted write answers the service's message; its data is not read.
  cloud_.script("/api/role/1", FakeReply::ok({{"id", 1}}, "已删除"));
  auto removed = delete_cloud_role(1);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->message, "已删除");
  EXPECT_TRUE(removed->data.is_null());

  // Port 1 has no listener, so reads and writes alike fail with the network message.
  testing::ScopedCloudAddress offline("http://127.0.0.1:1");
  EXPECT_EQ(failure_text(list_cloud_roles()), "网络连接失败，请检查网络");
  EXPECT_EQ(failure_text(delete_cloud_role(1)), "网络连接失败，请检查网络");
  EXPECT_EQ(delete_cloud_role(1).error().kind, ErrorKind::remote);
}

}  // namespace
}  // namespace orlu::cloud
