/*
 * Seeds an account, and for a member also a role and the member, at the fake cloud, then signs in
 * through the program's own login calls.
 */
#include "support/cloud_fixture.h"

#include "cloud/auth.h"

namespace orlu::testing {

std::int64_t sign_in_owner(FakeCloud& cloud, const std::string& phone, const std::string& nick) {
  std::int64_t id = cloud.add_account(phone, phone + "@example.com", "secret1", nick);
  auto r = cloud::owner_login(phone, "secret1");
  // A failed login only marks the test failed; the id is still returned, so the test goes on
  // without a session.
  EXPECT_TRUE(r.has_value()) << r.error().message;
  return id;
}

std::int64_t sign_in_member(FakeCloud& cloud, const std::vector<std::string>& perms, const std::string& data_scope,
                            const std::string& nick) {
  std::int64_t account = cloud.add_account("13900000000", "boss@example.com", "secret1", "老板");
  std::int64_t role = cloud.add_role(account, "店员", perms, data_scope);
  std::int64_t member = cloud.add_member(account, "clerk", "pw1234", nick, role);
  auto r = cloud::member_login("13900000000", "clerk", "pw1234");
  EXPECT_TRUE(r.has_value()) << r.error().message;
  return member;
}

}  // namespace orlu::testing
