#include "app/binding.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "base/tasks.h"

namespace orlu {

namespace {

struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool trace_calls() {
  static const bool on = [] {
    const char* v = std::getenv("ORLU_PSI_TRACE_CALLS");
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
  }();
  return on;
}

}  // namespace

void BindingTable::throw_bad_argument(const std::string& name, std::size_t index, const char* what) {
  throw BadArgument(fmt::format("调用 {} 的第 {} 个参数无效: {}", name, index + 1, what));
}

void BindingTable::add(std::string name, int arity, Handler handler) {
  handlers_.insert_or_assign(std::move(name), Entry{std::move(handler), arity});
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
  for (const auto& [name, entry] : handlers_) out.push_back({name, entry.arity});
  return out;
}

CallOutcome BindingTable::call(std::string_view name, const Json& args) const noexcept {
  try {
    if (trace_calls()) std::fprintf(stderr, "[bind] %.*s\n", static_cast<int>(name.size()), name.data());
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return {false, Json(), fmt::format("未知的调用: {}", name)};
    if (!args.is_null() && !args.is_array()) {
      return {false, Json(), fmt::format("调用 {} 的参数必须是数组", name)};
    }
    static const Json kNoArgs = Json::array();
    return {true, it->second.handler(args.is_null() ? kNoArgs : args), {}};
  } catch (const std::exception& e) {
    return {false, Json(), e.what()};
  } catch (...) {
    return {false, Json(), fmt::format("调用 {} 失败", name)};
  }
}

void BindingTable::call_async(std::string name, Json args, std::function<void(CallOutcome)> done) const {
  process_tasks().spawn(
      [this, name = std::move(name), args = std::move(args), done = std::move(done)] { done(call(name, args)); });
}

}  // namespace orlu
