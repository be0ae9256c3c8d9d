#pragma once
// A value installed once at start-up (and swapped whole by tests) that many
// threads read: a reader keeps the version it took for as long as it uses it,
// so a swap never changes a call already under way.
#include <memory>
#include <mutex>
#include <utility>

namespace orlu {

template <class T>
class Installed {
 public:
  std::shared_ptr<const T> get() const {
    std::lock_guard lock(mu_);
    return value_;
  }
  void set(std::shared_ptr<const T> value) {
    std::lock_guard lock(mu_);
    value_ = std::move(value);
  }
  void set(T value) { set(std::make_shared<const T>(std::move(value))); }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<const T> value_ = std::make_shared<const T>();
};

}  // namespace orlu
