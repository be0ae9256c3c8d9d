#pragma once
// One area's bound operations on top of any test fixture, called as the
// interface calls them: WithBindings<OrderBookTest, register_order_bindings>.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/app.h"
#include "app/bindings.h"
#include "base/json.h"
#include "books/current_book.h"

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
  // Calls each operation with the open book taken away: every one refuses
  // and asks for a book. The book is open again afterwards.
  void expect_each_needs_an_open_book(std::initializer_list<const char*> names) {
    auto book = books::take_current_book();
    for (const char* name : names) {
      Json answer = call(name, Json::array());
      EXPECT_EQ(answer["success"], false) << name;
      EXPECT_EQ(answer["message"], "未打开账套，请先选择账套") << name;
    }
    books::publish_current_book(1, book);
  }

  App app_{AppOptions{}};
  BindingTable table_;
};

}  // namespace orlu::testing
