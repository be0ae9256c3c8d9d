#pragma once
// A test with a fresh configuration folder and the local fake of the cloud
// service as the cloud base address.
#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_cloud.h"
#include "test_support.h"

namespace orlu::testing {

// Creates an account at the fake and signs in as its owner through the
// program's own login; answers the account id.
std::int64_t sign_in_owner(FakeCloud& cloud, const std::string& phone, const std::string& nick);
// Creates a member with a role of `perms` and `data_scope` under a new
// account and signs in as that member; answers the member id.
std::int64_t sign_in_member(FakeCloud& cloud, const std::vector<std::string>& perms, const std::string& data_scope,
                            const std::string& nick);

// A test of fixture `Base` (ConfigFolderTest or one made from it) with the
// fake as the cloud base address.
template <class Base>
class WithFakeCloud : public Base {
 protected:
  std::int64_t sign_in_owner(const std::string& phone = "13800000000", const std::string& nick = "小店") {
    return testing::sign_in_owner(cloud_, phone, nick);
  }
  std::int64_t sign_in_member(const std::vector<std::string>& perms, const std::string& data_scope,
                              const std::string& nick = "店员甲") {
    return testing::sign_in_member(cloud_, perms, data_scope, nick);
  }

  FakeCloud cloud_;
  ScopedCloudAddress address_{cloud_.base_url()};
};

class FakeCloudTest : public WithFakeCloud<ConfigFolderTest> {};

}  // namespace orlu::testing
