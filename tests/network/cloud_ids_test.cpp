// The cloud id of a local record from the id map.
#include "network/cloud_ids.h"

#include <gtest/gtest.h>

#include "support/book_fixture.h"

namespace orlu {
namespace {

class CloudIds : public testing::OpenBookTest {};

TEST_F(CloudIds, TheFirstPairOfTheRowOrZero) {
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('vip_member', 701, 3)");
  exec("INSERT INTO master_map (table_name, cloud_id, local_id) VALUES ('product', 702, 4)");
  struct Case {
    const char* table;
    std::int64_t local_id;
    std::int64_t cloud_id;
  };
  // A pair maps only within its own table, so product 3 and vip_member 4 are unmapped and give 0,
  // as does local id 0.
  const Case cases[] = {
      {"vip_member", 3, 701}, {"product", 4, 702}, {"product", 3, 0}, {"vip_member", 4, 0}, {"vip_member", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mapLocalToCloud(db(), c.table, c.local_id), c.cloud_id) << c.table;

  // With the map table gone the read itself fails, and the lookup still answers 0 rather than an
  // error.
  exec("DROP TABLE master_map");
  EXPECT_EQ(mapLocalToCloud(db(), "vip_member", 3), 0) << "a failed read";
}

}  // namespace
}  // namespace orlu
