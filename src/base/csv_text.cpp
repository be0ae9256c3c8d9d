/*
 * Reads and writes CSV text. parse_csv feeds the whole text to the library's strict parser in one
 * call. Two callbacks collect fields and records into a Reading. It then finishes the parse, so a
 * last record without a line feed is kept. Writing goes the other way: csv_field decides for each
 * field whether quoting is needed, and csv_line joins the fields.
 */
#include "base/csv_text.h"

#include <csv.h>

#include <cstddef>
#include <string>

#include "base/text.h"

namespace orlu {

std::string_view strip_utf8_bom(std::string_view text) {
  if (text.size() >= kUtf8Bom.size() && text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  return text;
}

namespace {

// The records being read, with the one under way.
struct Reading {
  std::vector<CsvRecord> records;
  CsvRecord current;
};

void on_field(void* field, std::size_t length, void* data) {
  auto* reading = static_cast<Reading*>(data);
  // A null field pointer is stored as an empty field, so the record keeps its field count.
  if (field == nullptr) {
    reading->current.emplace_back();
    return;
  }
  reading->current.emplace_back(static_cast<const char*>(field), length);
}

void on_record_end(int, void* data) {
  auto* reading = static_cast<Reading*>(data);
  // The moved-from record is cleared, so the next record starts empty.
  reading->records.push_back(std::move(reading->current));
  reading->current.clear();
}

// The parser's state, freed on every way out.
class Parser {
 public:
  // ready_ is set only when csv_init succeeds, so the destructor frees only state that was
  // initialised.
  Parser() : ready_(csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI) == 0) {}
  ~Parser() {
    if (ready_) csv_free(&p_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool ready() const { return ready_; }
  csv_parser* get() { return &p_; }

 private:
  csv_parser p_{};
  bool ready_;
};

bool begins_with_space(std::string_view field) {
  if (field.empty()) return false;
  // Trimming drops exactly the white space at the ends, so the field keeps
  // its start only when it does not begin with white space.
  const std::string trimmed = trim_space(field);
  // " a" trims to "a", which the field does not start with, so it counts as beginning with space;
  // a field of blanks only trims to empty and counts too.
  return trimmed.empty() || !field.starts_with(trimmed);
}

}  // namespace

Result<std::vector<CsvRecord>> parse_csv(std::string_view text) {
  Parser parser;
  if (!parser.ready()) return fail(csv_strerror(CSV_ENOMEM));
  Reading reading;
  // The parser answers how many bytes it consumed; fewer than the whole text means it stopped on
  // an error.
  if (csv_parse(parser.get(), text.data(), text.size(), on_field, on_record_end, &reading) != text.size()) {
    return fail(csv_strerror(csv_error(parser.get())));
  }
  // Finishing flushes the last field and record when the text lacks a final line feed, and reports
  // a quoted field left open.
  if (csv_fini(parser.get(), on_field, on_record_end, &reading) != 0) {
    return fail(csv_strerror(csv_error(parser.get())));
  }
  return std::move(reading.records);
}

std::string csv_field(std::string_view field) {
  const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos || begins_with_space(field);
  if (!quoted) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    // Each inner quote is doubled: the field say "hi" is written "say ""hi""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_line(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += '\n';
  return line;
}

}  // namespace orlu
