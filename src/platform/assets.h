#pragma once
// The built interface, embedded in the executable at build time.
#include <cstddef>
#include <span>
#include <string_view>

namespace orlu::platform {

struct Asset {
  std::string_view path;  // relative to the interface root: "index.html", "assets/index-ab12.js"
  std::string_view mime;
  const unsigned char* data;
  std::size_t size;

  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Sorted by path. Defined by the generated source of the build.
std::span<const Asset> embedded_assets();

// Finds an asset by a request path ("/", "/index.html", "assets/x.js");
// "/" and "" mean "index.html". Answers nullptr when there is none.
const Asset* find_asset(std::string_view request_path);

}  // namespace orlu::platform
