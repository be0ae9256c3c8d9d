#pragma once
// An open book (OpenBookTest) with the local fake of the cloud service as
// the cloud base address, for operations that use both.
#include <cstdint>
#include <string>
#include <vector>

#include "support/book_fixture.h"
#include "support/cloud_fixture.h"

namespace orlu::testing {

class OpenBookCloudTest : public OpenBookTest {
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

}  // namespace orlu::testing
