/*
 * Runs the operations registered in the table. run looks the name up and treats null arguments as
 * an empty array. It drops trailing nulls before checking the count against the arity, and rejects
 * any argument holding a non-finite number or malformed UTF-8. Then it calls the handler and takes
 * its Answer as a JSON value or as compact text. Every exception becomes a failed CallOutcome, and
 * argument failures are flagged through bad_arguments. call, call_text and call_async all go
 * through run, while add and describe fill the name-sorted map that names and operations read.
 */
#include "app/binding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "base/tasks.h"

namespace orlu {

namespace {

// The variable is read once per process, on the first call; tracing is on for any value but empty
// or "0", and later changes to it have no effect.
bool trace_calls() {
  static const bool on = [] {
    const char* v = std::getenv("ORLU_PSI_TRACE_CALLS");
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
  }();
  return on;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool well_formed_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned lowest = 0;
    unsigned code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, lowest = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, lowest = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, lowest = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    // The sequence needs `extra` more bytes after position i; e.g. E4 B8 at the very end gives
    // size - i = 2 <= 2, a cut-off sequence.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // `lowest` catches overlong forms the lead byte allows, e.g. E0 80 80 decodes to 0, below
    // 0x800.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Why an argument cannot be taken as it is: a number that is not finite
// (NaN or an infinity, which no JSON text holds) or text that is not UTF-8.
// Empty when it can. Finite numbers out of range are each operation's own
// business, answered with its own text.
std::string unfit_value(const Json& value) {
  // Only floats and strings are tested directly; integers, booleans and null always pass. Arrays
  // and objects answer the first problem found, depth first.
  switch (value.type()) {
    case Json::value_t::number_float:
      return std::isfinite(value.get<double>()) ? "" : "数字无效";
    case Json::value_t::string:
      return well_formed_utf8(value.get_ref<const std::string&>()) ? "" : "文本不是有效的 UTF-8";
    case Json::value_t::array:
      for (const auto& item : value) {
        if (auto why = unfit_value(item); !why.empty()) return why;
      }
      return "";
    case Json::value_t::object:
      for (const auto& [key, item] : value.items()) {
        if (!well_formed_utf8(key)) return "文本不是有效的 UTF-8";
        if (auto why = unfit_value(item); !why.empty()) return why;
      }
      return "";
    default:
      return "";
  }
}

}  // namespace

void BindingTable::check_whole_number(const std::string& name, const Json& arg, std::size_t index, double lowest,
                                      double highest) {
  // The value is read as a double even when the argument is an integer.
  const double x = arg.get<double>();
  // highest + 1 is a power of two, exact as a double even where highest is not.
  if (!(x >= lowest && x < highest + 1.0) || x != std::trunc(x)) throw_bad_argument(name, index, "不是有效的整数");
}

void BindingTable::throw_bad_argument(const std::string& name, std::size_t index, const char* what) {
  throw BadArgument(fmt::format("调用 {} 的第 {} 个参数无效: {}", name, index + 1, what));
}

void BindingTable::add(std::string name, int arity, Handler handler) {
  // Registering a name again replaces its whole entry, so params and result fall back to their
  // defaults until describe runs again.
  handlers_.insert_or_assign(std::move(name), Entry{std::move(handler), arity});
}

void BindingTable::describe(const std::string& name, std::vector<std::string> params, std::string result) {
  auto it = handlers_.find(name);
  // An unregistered name is ignored, so describe only has effect after add.
  if (it == handlers_.end()) return;
  it->second.params = std::move(params);
  it->second.result = std::move(result);
}

bool BindingTable::contains(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string> BindingTable::names() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [name, _] : handlers_) out.push_back(name);
  return out;
}

std::vector<OperationInfo> BindingTable::operations() const {
  std::vector<OperationInfo> out;
  out.reserve(handlers_.size());
  for (const auto& [name, entry] : handlers_) out.push_back({name, entry.arity, entry.params, entry.result});
  return out;
}

CallOutcome BindingTable::call(std::string_view name, const Json& args) const noexcept {
  return run(name, args, false);
}

CallOutcome BindingTable::call_text(std::string_view name, const Json& args) const noexcept {
  return run(name, args, true);
}

CallOutcome BindingTable::run(std::string_view name, const Json& args, bool as_text) const noexcept {
  try {
    if (trace_calls()) std::fprintf(stderr, "[bind] %.*s\n", static_cast<int>(name.size()), name.data());
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return {false, Json(), fmt::format("未知的调用: {}", name)};
    if (!args.is_null() && !args.is_array()) {
      return {false, Json(), fmt::format("调用 {} 的参数必须是数组", name), true};
    }
    static const Json kNoArgs = Json::array();
    // A null argument list counts as an empty array; any other non-array fails the call as bad
    // arguments.
    const Json& given = args.is_null() ? kNoArgs : args;
    // Empty places after the last argument (a caller's left-out optional
    // ones) are no arguments.
    std::size_t count = given.size();
    while (count > 0 && given[count - 1].is_null()) --count;
    // E.g. arity 1 with [5, null, null] trims to a count of 1 and passes.
    if (it->second.arity != kAnyArguments && count > static_cast<std::size_t>(it->second.arity)) {
      return {false, Json(), fmt::format("调用 {} 的参数过多：最多 {} 个", name, it->second.arity), true};
    }
    // Trimmed nulls are still walked here and pass, and the handler still receives the untrimmed
    // array, whose nulls decode to default values.
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (auto why = unfit_value(given[i]); !why.empty()) {
        return {false, Json(), fmt::format("调用 {} 的第 {} 个参数无效: {}", name, i + 1, why), true};
      }
    }
    Answer answer = it->second.handler(given);
    CallOutcome out;
    out.ok = true;
    if (as_text) {
      out.text = std::move(answer).take_text();
    } else {
      out.value = std::move(answer).take_value();
    }
    return out;
  } catch (const BadArgument& e) {
    // This is the only catch that marks bad arguments; it must stay ahead of the std::exception
    // catch, since BadArgument is a runtime_error.
    return {false, Json(), e.what(), true};
  } catch (const JsonFieldError& e) {
    return {false, Json(), fmt::format("调用 {} 失败: {}", name, e.what())};
  } catch (const nlohmann::detail::exception&) {
    // The library's own text is no message for a user.
    return {false, Json(), fmt::format("调用 {} 失败: 数据格式不对", name)};
  } catch (const std::exception& e) {
    // A handler's own exception text reaches the caller unprefixed.
    return {false, Json(), e.what()};
  } catch (...) {
    return {false, Json(), fmt::format("调用 {} 失败", name)};
  }
}

void BindingTable::call_async(std::string name, Json args, std::function<void(CallOutcome)> done) const {
  // The task holds `this`, so the table must outlive it; `done` runs on that task, not on the
  // caller's thread.
  process_tasks().spawn(
      [this, name = std::move(name), args = std::move(args), done = std::move(done)] { done(call_text(name, args)); });
}

}  // namespace orlu
