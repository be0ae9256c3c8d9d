/*
 * Resolves a request path to an embedded asset: drops any query or fragment, then leading slashes,
 * maps empty to index.html and binary-searches the path-sorted table for an exact match.
 */
#include "platform/assets.h"

#include <algorithm>

namespace orlu::platform {

const Asset* find_asset(std::string_view path) {
  if (auto q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  auto assets = embedded_assets();
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  if (it == assets.end() || it->path != path) return nullptr;
  return &*it;
}

}  // namespace orlu::platform
