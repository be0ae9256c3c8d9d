#pragma once
// An open book with two warehouses for the location-tree actions, and a
// small tree made through the save action:
//
//   warehouse 1: zone A ─ shelf S ─ bin B1 ─ boxes B11 B12 B13
//                                  └ bin B2 ─ boxes B21 B22 B23
//                zone Z (empty)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/module_action_answer.h"
#include "base/json.h"
#include "industry/warehousing/warehousing.h"
#include "support/book_fixture.h"

namespace orlu::testing {

class LocationTreeTest : public OpenBookTest {
 protected:
  void SetUp() override {
    OpenBookTest::SetUp();
    wh1_ = exec("INSERT INTO warehouse (name) VALUES ('一号仓')");
    wh2_ = exec("INSERT INTO warehouse (name) VALUES ('二号仓')");
  }

  // The answer of one action of the tree, by its exact name.
  PsiResult action(const std::string& name, const Json& params) { return action(name, to_text(params)); }
  PsiResult action(const std::string& name, const std::string& params) {
    return module_action_answer(industry::warehousing::WarehousingPlugin{}.HandleAction(db(), name, params));
  }

  // Saves a new node and answers its id.
  std::int64_t node(std::int64_t parent_id, const std::string& type, const std::string& name,
                    std::int64_t warehouse_id = 0) {
    auto r = action("SaveLocation", Json{{"warehouse_id", warehouse_id ? warehouse_id : wh1_},
                                         {"parent_id", parent_id},
                                         {"node_type", type},
                                         {"name", name},
                                         {"status", 1}});
    EXPECT_TRUE(r.success) << r.message;
    return r.data.value("id", std::int64_t{0});
  }

  void make_tree() {
    zone_a_ = node(0, "zone", "A");
    zone_z_ = node(0, "zone", "Z");
    shelf_ = node(zone_a_, "shelf", "S");
    for (const char* bin : {"B1", "B2"}) {
      bins_.push_back(node(shelf_, "bin", bin));
      for (int i = 1; i <= 3; ++i) boxes_.push_back(node(bins_.back(), "box", bin + std::to_string(i)));
    }
  }

  struct Stored {
    std::int64_t parent_id = 0;
    std::string path;
    std::int64_t level = 0;
  };
  Stored stored(std::int64_t id) {
    auto row = db().QueryRow("SELECT parent_id, path, level FROM wh_location WHERE id = ?", {id});
    EXPECT_TRUE(row && *row) << "no node " << id;
    if (!row || !*row) return {};
    return {(*row)->get_int(0), (*row)->get_text(1), (*row)->get_int(2)};
  }
  // Every node's parent, path and level, for comparing a tree before and after.
  std::string snapshot() {
    auto rows = db().Query("SELECT id, parent_id, path, level FROM wh_location ORDER BY id");
    EXPECT_TRUE(rows.has_value());
    std::string out;
    for (const auto& r : *rows) {
      out += std::to_string(r.get_int(0)) + ":" + std::to_string(r.get_int(1)) + ":" + r.get_text(2) + ":" +
             std::to_string(r.get_int(3)) + "\n";
    }
    return out;
  }
  // Whether every node keeps the path rule: its parent's path (or "/") + id
  // + "/", and the level its depth.
  void expect_path_rule() {
    auto rows = db().Query("SELECT id, parent_id, path, level FROM wh_location ORDER BY id");
    ASSERT_TRUE(rows.has_value());
    for (const auto& r : *rows) {
      const auto id = r.get_int(0);
      const auto parent = r.get_int(1);
      std::string expected = "/";
      std::int64_t level = 0;
      if (parent != 0) {
        expected = stored(parent).path;
        level = stored(parent).level + 1;
      }
      EXPECT_EQ(r.get_text(2), expected + std::to_string(id) + "/") << "node " << id;
      EXPECT_EQ(r.get_int(3), level) << "node " << id;
    }
  }

  std::int64_t wh1_ = 0;
  std::int64_t wh2_ = 0;
  std::int64_t zone_a_ = 0;
  std::int64_t zone_z_ = 0;
  std::int64_t shelf_ = 0;
  std::vector<std::int64_t> bins_;
  std::vector<std::int64_t> boxes_;
};

}  // namespace orlu::testing
