/*
 * Appends compact JSON to a caller's string. Each value passes through before_value, which writes
 * a comma only when separate_ shows a value came before it in the same container. Opening a
 * container or writing a key clears separate_, so a container's first member and a key's value get
 * no comma. Closing a container sets it again. BlockText gathers long text in blocks and joins
 * them once.
 */
#include "base/json_writer.h"

#include <algorithm>

namespace orlu {

JsonWriter::JsonWriter(std::string& out)
    : out_(out),
      serializer_(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace),
      scratch_(std::string()) {}

void JsonWriter::before_value() {
  if (separate_) out_ += ',';
  separate_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  separate_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  separate_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  separate_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  separate_ = true;
}

void JsonWriter::key(std::string_view name) {
  value(name);
  out_ += ':';
  separate_ = false;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  // Reuses scratch_'s string buffer, so the library serializer escapes each text without building
  // a new JSON value.
  scratch_.get_ref<std::string&>().assign(text);
  serializer_.dump(scratch_, false, false, 0);
}

void JsonWriter::value(std::int64_t number) {
  before_value();
  serializer_.dump(Json(number), false, false, 0);
}

void JsonWriter::value(double number) {
  before_value();
  serializer_.dump(Json(number), false, false, 0);
}

void JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
}

void JsonWriter::value(const Json& any) {
  before_value();
  serializer_.dump(any, false, false, 0);
}

void BlockText::append(std::string_view piece) {
  // A new block is opened when the piece would pass the current block's capacity; a piece larger
  // than kBlock gets a block reserved to its own size.
  if (blocks_.empty() || blocks_.back().size() + piece.size() > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(kBlock, piece.size()));
  }
  blocks_.back() += piece;
  size_ += piece.size();
}

std::string BlockText::join() && {
  std::string text;
  text.reserve(size_);
  for (auto& block : blocks_) {
    text += block;
    std::string().swap(block);
  }
  blocks_.clear();
  size_ = 0;
  return text;
}

}  // namespace orlu
