#include "base/files.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>

namespace orlu {

namespace fs = std::filesystem;

namespace {

// The reason of the failed stream operation just before.
std::error_code last_error() {
  int e = errno;
  return e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

}  // namespace

std::string fs_error_text(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return fmt::format("{} {}: {}", what, path.string(), ec.message());
}

Result<std::string> read_file(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fs_error_text("open", path, last_error()));
  // A folder opens as a stream that reads nothing.
  if (std::error_code ec; fs::is_directory(path, ec)) {
    return fail(fs_error_text("read", path, std::make_error_code(std::errc::is_a_directory)));
  }
  // Read straight into a string of the file's size; a file that grew
  // meanwhile is read on to its actual end, one that shrank to its end.
  std::string out;
  std::error_code size_ec;
  const auto expected = fs::file_size(path, size_ec);
  if (!size_ec && expected > 0) {
    out.resize(static_cast<std::size_t>(expected));
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
  }
  char more[1 << 16];
  while (in) {
    in.read(more, sizeof more);
    out.append(more, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail(fs_error_text("read", path, std::make_error_code(std::errc::io_error)));
  return out;
}

Status make_dirs(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path) ORLU_RETURN_IF_ERROR(make_dirs(parent));
  if (fs::create_directory(path, ec)) {
    fs::permissions(path, fs::perms(0755), fs::perm_options::replace, ec);
    return {};
  }
  if (fs::is_directory(path)) return {};  // made by someone else meanwhile
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  return fail(fs_error_text("mkdir", path, ec));
}

Status write_file(const fs::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  tmp += fmt::format(".tmp-{:x}-{}", rng(), counter.fetch_add(1));
  {
    errno = 0;
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail(fs_error_text("open", tmp, last_error()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return fail(fs_error_text("write", tmp, std::make_error_code(std::errc::io_error)));
    }
  }
  std::error_code ec;
  fs::permissions(tmp, fs::perms(0644), fs::perm_options::replace, ec);
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return fail(fs_error_text("rename", path, ec));
  }
  return {};
}

}  // namespace orlu
