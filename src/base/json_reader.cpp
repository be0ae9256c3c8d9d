#include "base/json_reader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orlu {

namespace {

// Builds the value as the library's own reader does, except that the keys of
// a large object are found through a hash table instead of a scan of the
// keys before them (which makes reading an object of n keys cost n²).
class JsonBuilder {
 public:
  explicit JsonBuilder(Json& root) : root_(root) {}

  bool null() {
    put(nullptr);
    return true;
  }
  bool boolean(bool value) {
    put(value);
    return true;
  }
  bool number_integer(Json::number_integer_t value) {
    put(value);
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    put(value);
    return true;
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    put(value);
    return true;
  }
  bool string(Json::string_t& value) {
    put(std::move(value));
    return true;
  }
  bool binary(Json::binary_t& value) {
    put(std::move(value));
    return true;
  }
  bool start_object(std::size_t) {
    open_.push_back({put(Json::value_t::object), nullptr});
    return true;
  }
  bool key(Json::string_t& key) {
    Open& open = open_.back();
    auto& pairs = static_cast<Json::object_t::Container&>(*open.value->get_ptr<Json::object_t*>());
    if (!open.keys && pairs.size() >= kIndexFrom) {
      open.keys = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      open.keys->reserve(pairs.size() * 2);
      for (std::size_t i = 0; i < pairs.size(); ++i) open.keys->emplace(pairs[i].first, i);
    }
    if (open.keys) {
      auto [at, added] = open.keys->try_emplace(key, pairs.size());
      if (!added) {
        element_ = &pairs[at->second].second;
        return true;
      }
    } else {
      for (auto& pair : pairs) {
        if (pair.first == key) {
          element_ = &pair.second;
          return true;
        }
      }
    }
    pairs.emplace_back(std::move(key), nullptr);
    element_ = &pairs.back().second;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back({put(Json::value_t::array), nullptr});
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  // Objects of fewer keys are scanned, as the library does.
  static constexpr std::size_t kIndexFrom = 16;

  struct Open {
    Json* value;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> keys;  // objects of kIndexFrom keys or more
  };

  // Sets the next value: the root, an array's next element or the value of
  // the key just read. Returns where it is.
  template <class Value>
  Json* put(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& parent = *open_.back().value;
    if (parent.is_array()) {
      auto& items = *parent.get_ptr<Json::array_t*>();
      items.emplace_back(std::forward<Value>(value));
      return &items.back();
    }
    *element_ = Json(std::forward<Value>(value));
    return element_;
  }

  Json& root_;
  std::vector<Open> open_;
  Json* element_ = nullptr;
};

}  // namespace

Json parse_json_text(std::string_view text) {
  Json out;
  JsonBuilder builder(out);
  if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
  return out;
}

}  // namespace orlu
