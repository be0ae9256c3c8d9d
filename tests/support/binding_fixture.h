#pragma once
// One area's bound operations on top of any test fixture, called as the
// interface calls them: WithBindings<OrderBookTest, register_order_bindings>.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "base/json.h"

namespace orlu::testing {

template <class Base, void (*RegisterArea)(App&, BindingTable&)>
class WithBindings : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    RegisterArea(app_, table_);
  }
  // Calls a bound operation; the answer as JSON.
  Json call(const std::string& name, Json args) {
    auto out = table_.call(name, args);
    EXPECT_TRUE(out.ok) << name << ": " << out.error;
    return out.value;
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

}  // namespace orlu::testing
