#pragma once
// An open book, the local fake of the cloud service and the marketplace
// operations bound, for tests that call them as the interface does.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "app/psi_result.h"
#include "support/book_cloud_fixture.h"

namespace orlu::testing {

class MallTest : public OpenBookCloudTest {
 protected:
  void SetUp() override {
    OpenBookCloudTest::SetUp();
    register_mall_bindings(app_, table_);
  }

  // Calls a bound operation as the interface does.
  PsiResult call(const std::string& name, Json args = Json::array()) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value.get<PsiResult>();
  }
  // The outcome as the bridge sees it, a rejected call included.
  CallOutcome call_raw(const std::string& name, const Json& args) const { return table_.call(name, args); }
  bool bound(const std::string& name) const { return table_.contains(name); }
  std::size_t bound_count() const { return table_.names().size(); }

 private:
  App app_{AppOptions{}};
  BindingTable table_;
};

}  // namespace orlu::testing
