/*
 * Turns result rows into JSON objects keyed by column name, which query_records then converts to
 * records.
 */
#include "db/records.h"

#include <type_traits>
#include <variant>

namespace orlu::db {

Json row_json(const Row& row) {
  Json out = Json::object();
  const auto& names = row.columns();
  for (std::size_t i = 0; i < row.size(); ++i) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            out[names[i]] = nullptr;
          } else if constexpr (std::is_same_v<V, Blob>) {
            // Blobs have no JSON form, so they go in as the text of their bytes.
            out[names[i]] = row.get_text(i);
          } else {
            out[names[i]] = v;
          }
        },
        row.at(i).variant());
  }
  return out;
}

}  // namespace orlu::db
