#pragma once
// The tills of the browser version. A till runs as its own serve of this
// program for one book ("--psi-pos=<id>"), as the till window does beside the
// desktop window, so it keeps its own book access; the main serve starts it,
// hands its address to the page that asked, and owns it: one till per book,
// started again when it has ended, and ended with the main serve (the till
// also stops by itself when its standard input closes, so a main serve that
// is killed leaves no till behind).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/shell.h"

namespace orlu {

// The option that makes a serve stop once its standard input closes.
inline constexpr std::string_view kStopWithInputOption = "--stop-with-input";

class ServeTills {
 public:
  // `exec_path` is started with `argv` (argv[0] included) followed by the
  // till's own options.
  ServeTills(std::string exec_path, std::vector<std::string> argv,
             std::chrono::milliseconds start_limit = std::chrono::seconds(30));
  ~ServeTills();
  ServeTills(const ServeTills&) = delete;
  ServeTills& operator=(const ServeTills&) = delete;

  // The address of the book's till, started when none runs for it.
  [[nodiscard]] Result<std::string> open(std::int64_t tenant_id);
  // Asks every till to stop without waiting for it, and starts none after:
  // the tills then end while this serve ends its own work (the destructor
  // waits for them).
  void stop();
  // Tills running now.
  std::size_t running();

 private:
  struct Till;
  void end(Till& till);

  std::string exec_path_;
  std::vector<std::string> argv_;
  std::chrono::milliseconds start_limit_;
  std::mutex mu_;
  std::map<std::int64_t, std::unique_ptr<Till>> tills_;
  bool stopping_ = false;
};

// The window controls of a till started by a main serve: they stand in for
// a window, except that quitting runs `stop`, as quitting the till window
// ends the till.
class TillWindow final : public platform::WindowControls {
 public:
  TillWindow(platform::WindowControls& inner, std::function<void()> stop) : inner_(inner), stop_(std::move(stop)) {}
  void minimise() override { inner_.minimise(); }
  void toggle_maximise() override { inner_.toggle_maximise(); }
  bool is_maximised() override { return inner_.is_maximised(); }
  void quit() override { stop_(); }
  void start_drag() override { inner_.start_drag(); }
  void set_fullscreen(bool on) override { inner_.set_fullscreen(on); }
  void set_always_on_top(bool on) override { inner_.set_always_on_top(on); }
  void set_size_centred(int width, int height) override { inner_.set_size_centred(width, height); }

 private:
  platform::WindowControls& inner_;
  std::function<void()> stop_;
};

// The address in the line a serve prints once it listens, or "" when the
// line is not that line.
std::string serve_address_of_line(std::string_view line);

}  // namespace orlu
