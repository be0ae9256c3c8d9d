/*
 * Compares dotted version strings and asks the cloud service for the update manifest, the
 * promotional banners, the referral data and the console link. check_update fetches the manifest
 * with its own client and bounds its nesting before parsing. It then reads the manifest strictly
 * and turns it into UpdateInfo, with compareVersion deciding has_update. The referral call sends
 * the token from loadSessionLocal through authGet, and the banner call sends an empty token.
 */
#include "cloud/update_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "cloud/cloud_client.h"
#include "cloud/session.h"

namespace orlu::cloud {

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // find_last_not_of cannot answer npos here, because first already found a non-blank character; "
  // a " gives first 2, last 2 and substr(2, 1).
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Blanks at both ends and one leading "v" removed.
std::string_view bare_version(std::string_view v) {
  v = trim(v);
  if (v.starts_with('v')) v.remove_prefix(1);
  return v;
}

// Each dot-separated piece becomes one entry, and a piece that is empty, has trailing text or
// overflows counts 0, so "1..x" gives {1, 0, 0} and "" gives {0}.
std::vector<long long> version_parts(std::string_view v) {
  std::vector<long long> parts;
  for (;;) {
    auto dot = v.find('.');
    std::string_view part = v.substr(0, dot);
    long long n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    parts.push_back(ec == std::errc() && end == part.data() + part.size() ? n : 0);
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return parts;
}

struct UpdatePlatform {
  std::string url;
};
ORLU_CLOUD_FIELDS(UpdatePlatform, url)

struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, UpdatePlatform> platforms;
};
ORLU_CLOUD_FIELDS(UpdateManifest, version, notes, pub_date, platforms)

}  // namespace

int compareVersion(std::string_view a, std::string_view b) {
  auto pa = version_parts(bare_version(a));
  auto pb = version_parts(bare_version(b));
  // Missing parts count 0, so "1.1" against "1.1.0" runs three steps and returns 0.
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    long long x = i < pa.size() ? pa[i] : 0;
    long long y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

HttpClientSettings update_client_settings() {
  HttpClientSettings s;
  s.exchange_timeout = std::chrono::seconds(5);
  s.trusted_roots_pem.clear();
  s.proxy = ProxyEnv::from_environment();
  s.max_idle_connections = 0;
  return s;
}

Result<UpdateInfo> check_update() {
  HttpClient client(update_client_settings());
  auto reply = client.send({"GET", cloud_url("/api/update/latest.json"), {}, std::nullopt});
  if (!reply) return fail(reply.error().kind, "检查更新失败: " + failure_cause(reply.error()));
  constexpr const char* kBadManifest = "检查更新失败: 更新信息格式错误";
  // The nesting check runs before Json::parse, so a deeply nested body is refused without being
  // parsed.
  if (json_nesting_exceeds(reply->body, kCloudReplyMaxNesting)) return fail(ErrorKind::remote, kBadManifest);
  Json j;
  try {
    j = Json::parse(reply->body);
  } catch (const Json::exception& e) {
    return fail(ErrorKind::remote, fmt::format("检查更新失败: {}", e.what()));
  }
  auto manifest = read_strict<UpdateManifest>(j);
  if (!manifest) return fail(ErrorKind::remote, kBadManifest);
  UpdateInfo info;
  info.current = kAppVersion;
  info.latest = bare_version(manifest->version);
  info.notes = manifest->notes;
  info.pub_date = manifest->pub_date;
  // A manifest without this build's key leaves url empty, while has_update can still be true.
  if (auto it = manifest->platforms.find(std::string(kUpdatePlatformKey)); it != manifest->platforms.end()) {
    info.url = it->second.url;
  }
  // An empty manifest version never counts as newer. "v1.2.0" against 1.1.0 compares {1,2,0} with
  // {1,1,0} and gives 1, so has_update is true.
  info.has_update = !manifest->version.empty() && compareVersion(manifest->version, kAppVersion) == 1;
  return info;
}

Result<std::vector<PsiBanner>> list_banners(const std::string& position) {
  std::vector<PsiBanner> kept;
  auto resp = authGet(cloud_url("/api/config/banners?position=" + query_escape(position)), "");
  // A failure of the request, a refusal by the service or a data field that is not an array each
  // ends in an empty list rather than an error.
  if (!resp || !resp->success || !resp->data.is_array()) return kept;
  std::vector<PsiBanner> banners;
  if (!read_value(resp->data, banners)) return kept;
  for (auto& b : banners) {
    // A banner without a position, or a request with an empty position, matches any position; a
    // banner with an empty image_url is dropped.
    if (!b.image_url.empty() && (b.position.empty() || position.empty() || b.position == position)) {
      kept.push_back(std::move(b));
    }
  }
  return kept;
}

Result<Json> referral_info() {
  std::string token = loadSessionLocal();
  if (token.empty()) return fail("请先登录");
  auto resp = authGet(cloud_url("/api/referral/code"), token);
  if (!resp) return fail(resp.error().kind, "网络连接失败: " + resp.error().message);
  if (!resp->success) return fail(ErrorKind::remote, resp->message);
  return std::move(resp->data);
}

Result<std::string> cloud_dashboard_url() {
  std::string token = loadSessionLocal();
  if (token.empty()) return fail("请先登录账号");
  // The token travels as a query value: escaped, so that it cannot add parameters.
  return cloud_url(fmt::format("/ping?mode=master&token={}", query_escape(token)));
}

}  // namespace orlu::cloud
