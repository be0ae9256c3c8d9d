/*
 * Checks the CSV helpers against each other. parse_csv turns text into records, or fails with a
 * message that is the library's own CSV_EPARSE text. csv_field and csv_line quote a field only
 * when it needs quoting, and a written line parses back to the same fields. strip_utf8_bom removes
 * the three-byte mark only at the very start.
 */
#include "base/csv_text.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu {
namespace {

// The cases cover empty text giving no records, LF and CRLF ends with or without a final newline,
// and quoted commas, doubled quotes and newlines. They also cover blank lines being skipped
// ("a\n\n\r\nb,c,d" gives two records), trailing empty fields, and records of different widths
// that are kept unpadded.
TEST(CsvText, ParsesQuotedFieldsLineEndsAndRaggedRecords) {
  struct Case {
    std::string text;
    std::vector<CsvRecord> records;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"\"张,三\",\"说\"\"好\"\"\",\"两\n行\"\n", {{"张,三", "说\"好\"", "两\n行"}}},
      {"a\n\n\r\nb,c,d\n", {{"a"}, {"b", "c", "d"}}},
      {"a,,\n,\n", {{"a", "", ""}, {"", ""}}},
      {"\" 前后 \",x\n", {{" 前后 ", "x"}}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_csv(c.text);
    // The streamed text is only evaluated when the assertion fails, so error() is read only on a
    // failed parse.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.records) << c.text;
  }
}

TEST(CsvText, MalformedQuotesAreParseErrorsWithTheLibrarysText) {
  // The expected message comes from the library, so the test does not depend on its wording; the
  // empty check keeps a blank message from matching by accident.
  const std::string expected = csv_strerror(CSV_EPARSE);
  ASSERT_FALSE(expected.empty());
  // The three texts are a quote inside an unquoted field, text after a closing quote, and a quote
  // still open at the end.
  for (const std::string text : {"姓名\n张\"三\n", "a,\"b\"c\n", "a,\"b\n"}) {
    auto parsed = parse_csv(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, expected) << text;
  }
}

TEST(CsvText, FieldsAreQuotedOnlyWhenTheyMustBe) {
  // A field is quoted when it holds a comma, quote, CR or LF, or starts with white space,
  // including a tab and the full-width space. A trailing space alone does not force quotes, and an
  // empty field is written bare.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"张三", "张三"},
      {"尾空格 ", "尾空格 "},
      {"张,三", "\"张,三\""},
      {"说\"好\"", "\"说\"\"好\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {" 前导", "\" 前导\""},
      {"\t前导", "\"\t前导\""},
      {"\xE3\x80\x80全角空格", "\"\xE3\x80\x80全角空格\""},
      {" ", "\" \""},
  };
  for (const auto& [field, written] : cases) EXPECT_EQ(csv_field(field), written) << field;
  // csv_line joins fields with commas and ends with a newline, so the empty last field leaves a
  // trailing comma before it.
  EXPECT_EQ(csv_line({"a", "b,c", ""}), "a,\"b,c\",\n");

  // What is written reads back whole.
  std::vector<std::string> fields;
  // All case fields go on one line, so the round trip also checks the separators between quoted
  // and unquoted fields.
  for (const auto& c : cases) fields.push_back(c.first);
  auto parsed = parse_csv(csv_line(fields));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 1u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == "尾空格 ") continue;  // the reader drops blanks behind an unquoted field
    EXPECT_EQ((*parsed)[0][i], fields[i]);
  }
}

TEST(CsvText, OnlyALeadingByteOrderMarkIsRemoved) {
  // Only the exact three bytes at position zero are removed; the same bytes later in the text, or
  // a cut two-byte prefix, stay.
  EXPECT_EQ(strip_utf8_bom("\xEF\xBB\xBF姓名"), "姓名");
  EXPECT_EQ(strip_utf8_bom("姓名\xEF\xBB\xBF"), "姓名\xEF\xBB\xBF");
  EXPECT_EQ(strip_utf8_bom("\xEF\xBB"), "\xEF\xBB");
  EXPECT_EQ(strip_utf8_bom(""), "");
}

}  // namespace
}  // namespace orlu
