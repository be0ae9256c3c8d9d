/*
 * Reads the POS tenant id and the operation-list switch from the arguments, and writes the binding
 * table as text, one line per operation in the order the table gives them.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <fmt/format.h>

namespace orlu {

std::int64_t parse_pos_tenant_id(const std::vector<std::string>& args) {
  constexpr std::string_view kPrefix = "--psi-pos=";
  std::int64_t id = 0;
  for (const auto& arg : args) {
    if (!arg.starts_with(kPrefix)) continue;
    std::string_view value = std::string_view(arg).substr(kPrefix.size());
    // One leading '+' is dropped, since std::from_chars takes no sign but '-': "--psi-pos=+12"
    // gives 12, while "--psi-pos=++12" and "--psi-pos=+" are ignored.
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    std::int64_t parsed = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // Trailing characters, overflow, 0 and negatives leave an earlier valid id in place; a later
    // valid one replaces it.
    if (ec == std::errc() && end == value.data() + value.size() && !value.empty() && parsed > 0) id = parsed;
  }
  return id;
}

bool wants_operation_list(const std::vector<std::string>& args) {
  return std::ranges::find(args, std::string_view("--list-operations")) != args.end();
}

std::string operation_list_text(const std::vector<OperationInfo>& operations) {
  std::string out;
  for (const auto& op : operations) {
    // "*" stands for any number of arguments; otherwise the arity itself is printed, e.g. "name
    // 2".
    if (op.arity == kAnyArguments) {
      out += fmt::format("{} *\n", op.name);
    } else {
      out += fmt::format("{} {}\n", op.name, op.arity);
    }
  }
  return out;
}

}  // namespace orlu
