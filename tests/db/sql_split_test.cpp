/*
 * Checks that splitSQLStatements cuts schema scripts into trimmed statements, and that
 * statement_head cuts a statement to a short prefix. A -- comment is removed up to the end of its
 * line, but the newline is kept, so a semicolon inside a comment does not end a statement. Pieces
 * that are empty after trimming are dropped, a missing final semicolon still ends the last
 * statement, and CRLF line ends split the same way as LF.
 */
#include "db/sql_split.h"

#include <gtest/gtest.h>

namespace orlu::db {
namespace {

TEST(SplitSQLStatements, CasesFromSchemaScripts) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
  };
  // Only the ends of each statement are trimmed; inner spaces and newlines stay, so a line that
  // had a comment keeps the space before its newline.
  const Case cases[] = {
      {"empty", "", {}},
      {"only comments and blanks", "-- heading\n\n   -- indented; with semicolon\n\t\n", {}},
      {"two statements", "CREATE TABLE a (x);\nCREATE TABLE b (y);", {"CREATE TABLE a (x)", "CREATE TABLE b (y)"}},
      {"trailing comment holding a semicolon",
       "CREATE TABLE a (\n  x INTEGER, -- the x; never negative\n  y TEXT -- last\n);",
       {"CREATE TABLE a (\n  x INTEGER, \n  y TEXT \n)"}},
      {"no final semicolon", "  SELECT 1  ", {"SELECT 1"}},
      {"empty pieces dropped", ";;\n ; SELECT 1;;", {"SELECT 1"}},
      {"comment lines between statements", "SELECT 1;\n-- next\nSELECT 2;", {"SELECT 1", "SELECT 2"}},
      {"carriage returns", "SELECT 1;\r\n-- x\r\nSELECT 2;\r\n", {"SELECT 1", "SELECT 2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSQLStatements(c.script), c.statements) << c.name;
}

// A head is at most 60 bytes, and a UTF-8 character that would cross the cut is dropped whole.
TEST(StatementHead, CutsAtSixtyBytesOnACharacterBoundary) {
  EXPECT_EQ(statement_head("SELECT 1"), "SELECT 1");
  const std::string ascii(70, 'a');
  EXPECT_EQ(statement_head(ascii).size(), 60u);
  // 59 ASCII bytes and a three-byte character: the character is left out whole.
  const std::string mixed = std::string(59, 'a').append("表b");
  // 59 ASCII bytes plus a 3-byte character make 62 bytes, which is over 60, so the cut falls back
  // to 59 and the character is left out.
  EXPECT_EQ(statement_head(mixed), std::string(59, 'a'));
}

}  // namespace
}  // namespace orlu::db
