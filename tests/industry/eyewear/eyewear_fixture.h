#pragma once
// A fresh eyewear book published as the open book, a settable "today" of the
// process clock (noon, in a time zone 8 hours east of UTC), members, and the
// module's actions called as the framework calls them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/module_action_answer.h"
#include "base/clock.h"
#include "base/json.h"
#include "books/current_book.h"
#include "db/database.h"
#include "industry/eyewear/actions.h"
#include "industry/eyewear/eyewear_book_fixture.h"
#include "support/book_fixture.h"

namespace orlu::industry::eyewear {

class EyewearTest : public EyewearBookTest {
 protected:
  // Today's local date as the actions see it from now on.
  void set_today(int year, unsigned month, unsigned day) {
    today_ = std::chrono::sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{4};
  }

  // Runs an action on the open book; `params` as JSON, or a raw text.
  PsiResult call(std::string_view action, const Json& params = Json::object()) {
    return module_action_answer(handle_action(db(), std::string(action), params.dump()));
  }
  PsiResult call_text(std::string_view action, const std::string& params) {
    return module_action_answer(handle_action(db(), std::string(action), params));
  }

  // A member with the given id; active unless told otherwise.
  void add_member(std::int64_t id, const std::string& name, const std::string& phone = "",
                  const std::string& birthday = "", int status = 1, std::int64_t level_id = 0) {
    exec(
        "INSERT INTO vip_member (id, member_no, name, phone, birthday, status, level_id, balance, points) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 12.5, 30)",
        {id, "M" + std::to_string(id), name, phone, birthday, status, level_id});
  }

  // The rows of a list action that must succeed, and their ids in order.
  Json rows_of(std::string_view action, const Json& params) {
    auto out = call(action, params);
    EXPECT_TRUE(out.success) << out.message;
    return out.data;
  }
  std::vector<std::int64_t> ids_of(std::string_view action, const Json& params) {
    std::vector<std::int64_t> found;
    for (const auto& row : rows_of(action, params)) found.push_back(row["id"].get<std::int64_t>());
    return found;
  }

  // An object compared by its keys and values, whatever their order.
  static nlohmann::json unordered(const Json& j) { return nlohmann::json::parse(j.dump()); }

  static Json refusal(const std::string& message) { return {{"success", false}, {"message", message}}; }
  static Json confirmed(const std::string& message) { return {{"success", true}, {"message", message}}; }

  // The same book opened read-only: every write fails with the database's error.
  std::shared_ptr<db::Database> read_only_book() {
    auto opened = db::Database::open_read_only(db_->path());
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
    return opened ? *opened : nullptr;
  }

 private:
  orlu::testing::ScopedTimeZone tz_{"CST-8"};
  SystemTime today_ = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{4};
  ScopedClock clock_{[this] { return today_; }};
};

}  // namespace orlu::industry::eyewear
