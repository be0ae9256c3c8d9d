#pragma once
// Marketplace tests with orders: an open book with the order helpers, the
// owner signed in to the local fake of the cloud service, a second merchant
// Bob, and the book's default warehouse.
#include <cstdint>

#include "support/mall_fixture.h"
#include "support/order_fixture.h"

namespace orlu::testing {

class MallOrdersTest : public WithOrders<MallTest> {
 protected:
  void SetUp() override {
    WithOrders::SetUp();
    me_ = sign_in_owner();
    bob_ = cloud_.add_account("13900000001", "bob@example.com", "secret1", "Bob");
    wh_ = scalar("SELECT id FROM warehouse WHERE is_default = 1").as_int();
  }

  std::int64_t me_ = 0;
  std::int64_t bob_ = 0;
  std::int64_t wh_ = 0;
};

}  // namespace orlu::testing
