#pragma once
// Compact JSON text written value by value onto the end of a string, in
// exactly the form to_text gives the same values held in a JSON value: the
// same number forms, the same escapes, invalid UTF-8 replaced. A long answer
// is written so as its rows are read, without a JSON value of it in between.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace orlu {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // The commas between the members of an array or an object are written by
  // the writer; a key is followed by exactly one value (or container).
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(const char* text) { value(std::string_view(text)); }
  void value(std::int64_t number);
  void value(double number);  // null when not finite, as to_text writes it
  void value(bool flag);
  void value(const Json& any);

  // A member of an object: its key and its value.
  template <class T>
  void field(std::string_view name, const T& v) {
    key(name);
    value(v);
  }

 private:
  void before_value();

  std::string& out_;
  nlohmann::detail::serializer<Json> serializer_;
  Json scratch_;           // a string value, its buffer reused for each text
  bool separate_ = false;  // a value came before in the same container
};

// A long text gathered in blocks and joined once at its end: it grows
// without the copies of a string that doubles (each of which holds the old
// text and the new one at once), and the join gives each block back as soon
// as it is copied, so that the text is held about once throughout.
class BlockText {
 public:
  void append(std::string_view piece);
  std::size_t size() const { return size_; }
  std::string join() &&;

 private:
  static constexpr std::size_t kBlock = 256u << 10;
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;
};

}  // namespace orlu
