#pragma once
// The interface of an industry module and the records it hands out. A module
// keeps no state: every operation that needs data receives the open book.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace orlu::db {
class Database;
}  // namespace orlu::db

namespace orlu::industry {

// What a module action gives when it succeeds: the words its table names to
// confirm a change (empty for a read) and its value (null when it has none).
// A refusal is the action's error.
struct ActionOutcome {
  std::string confirmation;
  Json value;
};

struct IndustryInfo {
  std::string type;
  std::string name;
  std::string description;
  std::string icon;
};
ORLU_JSON_FIELDS(IndustryInfo, type, name, description, icon)

struct MenuItem {
  std::string key;
  std::string label;
  std::string icon;
  std::string group;
  std::int64_t sort = 0;
};
ORLU_JSON_FIELDS(MenuItem, key, label, icon, group, sort)

struct ProductAttr {
  std::string key;
  std::string label;
  std::string type;  // "text", "select", "number", "boolean"
  bool required = false;
  std::string options;  // JSON array of choices as text; left out when empty
};
void to_json(Json& j, const ProductAttr& a);
void from_json(const Json& j, ProductAttr& a);

class IndustryPlugin {
 public:
  virtual ~IndustryPlugin() = default;
  virtual std::string Type() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Description() const = 0;
  virtual std::string Icon() const = 0;
  // CREATE TABLE/INDEX IF NOT EXISTS statements separated by ";"; empty when none.
  virtual std::string ExtraSchema() const = 0;
  // Statements run one by one after the schema on every opening, errors ignored.
  virtual std::vector<std::string> ExtraMigrations() const = 0;
  // Initial rows of a newly created book of this industry.
  [[nodiscard]] virtual Status ExtraSeeds(db::Database& db) const = 0;
  virtual std::vector<ProductAttr> ProductAttrs() const = 0;
  virtual std::string ProductMode() const = 0;  // "flat" or "matrix"
  virtual std::vector<MenuItem> MenuItems() const = 0;
  // The names of the actions HandleAction runs, sorted; none by default.
  virtual std::vector<std::string> ActionNames() const { return {}; }
  // Never throws: an unknown action fails with the module's fixed prefix and
  // the name.
  virtual Result<ActionOutcome> HandleAction(db::Database& db, const std::string& action,
                                             const std::string& params) const = 0;
};

}  // namespace orlu::industry
