#pragma once
// A test with a fresh configuration folder and the local fake of the cloud
// service as the cloud base address.
#include <string>

#include "support/fake_cloud.h"
#include "test_support.h"

namespace orlu::testing {

class FakeCloudTest : public ConfigFolderTest {
 protected:
  // Creates an account at the fake and signs in as its owner through the
  // program's own login; answers the account id.
  std::int64_t sign_in_owner(const std::string& phone = "13800000000", const std::string& nick = "小店");
  // Creates a member with a role of `perms` and `data_scope` under a new
  // account and signs in as that member; answers the member id.
  std::int64_t sign_in_member(const std::vector<std::string>& perms, const std::string& data_scope,
                              const std::string& nick = "店员甲");

  FakeCloud cloud_;
  ScopedCloudAddress address_{cloud_.base_url()};
};

}  // namespace orlu::testing
