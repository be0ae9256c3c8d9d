#pragma once
// The eyewear book of EyewearTest with the local fake of the cloud service
// and the application's bound operations, for calls through the
// module-action entry as the page makes them.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "base/json.h"
#include "industry/eyewear/eyewear_fixture.h"
#include "support/cloud_fixture.h"

namespace orlu::industry::eyewear {

class EyewearEntryTest : public orlu::testing::WithFakeCloud<EyewearTest> {
 protected:
  void SetUp() override {
    WithFakeCloud<EyewearTest>::SetUp();
    app_.register_bindings(table_);
  }
  // Calls a module action through "PsiIndustryCall"; the answer as JSON.
  Json industry_call(const std::string& action, const Json& params) {
    auto out = table_.call("PsiIndustryCall", Json::array({action, params.dump()}));
    EXPECT_TRUE(out.ok) << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

}  // namespace orlu::industry::eyewear
