/*
 * Splits a schema script in two passes: first it keeps only the lines that hold SQL, stripped of
 * comments and joined by newlines, then it cuts that text at each semicolon.
 */
#include "db/sql_split.h"

#include "base/text.h"

namespace orlu::db {

namespace {

constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> splitSQLStatements(std::string_view script) {
  std::string kept;
  kept.reserve(script.size());
  bool first_line = true;
  while (true) {
    const auto eol = script.find('\n');
    std::string_view line = script.substr(0, eol);
    const std::string_view trimmed = trim(line);
    if (!trimmed.empty() && !trimmed.starts_with("--")) {
      // The line keeps its leading blanks; the cut pieces are trimmed later.
      if (const auto comment = line.find("--"); comment != std::string_view::npos) line = line.substr(0, comment);
      if (!first_line) kept.push_back('\n');
      kept.append(line);
      first_line = false;
    }
    if (eol == std::string_view::npos) break;
    script.remove_prefix(eol + 1);
  }

  std::vector<std::string> statements;
  std::string_view rest = kept;
  while (true) {
    const auto semi = rest.find(';');
    const std::string_view piece = trim(rest.substr(0, semi));
    // Semicolons are not kept; e.g. "CREATE TABLE a(x); -- n" gives "CREATE TABLE a(x)" plus an
    // empty tail, which is left out.
    if (!piece.empty()) statements.emplace_back(piece);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return statements;
}

std::string_view statement_head(std::string_view statement) { return cut_utf8(statement, 60); }

}  // namespace orlu::db
