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
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Blanks at both ends and one leading "v" removed.
std::string_view bare_version(std::string_view v) {
  v = trim(v);
  if (v.starts_with('v')) v.remove_prefix(1);
  return v;
}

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

PsiResult PsiCheckUpdate() {
  HttpClient client(update_client_settings());
  auto reply = client.send({"GET", cloud_url("/api/update/latest.json"), {}, std::nullopt});
  if (!reply) return PsiResult::failure("检查更新失败: " + failure_cause(reply.error()));
  if (json_nesting_exceeds(reply->body, kCloudReplyMaxNesting)) {
    return PsiResult::failure("检查更新失败: 更新信息格式错误");
  }
  Json j;
  try {
    j = Json::parse(reply->body);
  } catch (const Json::exception& e) {
    return PsiResult::failure(fmt::format("检查更新失败: {}", e.what()));
  }
  auto manifest = read_strict<UpdateManifest>(j);
  if (!manifest) return PsiResult::failure("检查更新失败: 更新信息格式错误");
  std::string url;
  if (auto it = manifest->platforms.find(std::string(kUpdatePlatformKey)); it != manifest->platforms.end()) {
    url = it->second.url;
  }
  Json data = {{"current", kAppVersion},
               {"latest", bare_version(manifest->version)},
               {"notes", manifest->notes},
               {"pub_date", manifest->pub_date},
               {"url", url},
               {"has_update", !manifest->version.empty() && compareVersion(manifest->version, kAppVersion) == 1}};
  return PsiResult::ok("", std::move(data));
}

PsiResult PsiListBanners(const std::string& position) {
  Json kept = Json::array();
  auto resp = authGet(cloud_url("/api/config/banners?position=" + query_escape(position)), "");
  if (!resp || !resp->success || !resp->data.is_array()) return PsiResult::ok("", kept);
  std::vector<PsiBanner> banners;
  if (!read_value(resp->data, banners)) return PsiResult::ok("", kept);
  for (const auto& b : banners) {
    if (!b.image_url.empty() && (b.position.empty() || position.empty() || b.position == position)) kept.push_back(b);
  }
  return PsiResult::ok("", kept);
}

PsiResult PsiGetReferralInfo() {
  std::string token = loadSessionLocal();
  if (token.empty()) return PsiResult::failure("请先登录");
  auto resp = authGet(cloud_url("/api/referral/code"), token);
  if (!resp) return PsiResult::failure("网络连接失败: " + resp.error().message);
  if (!resp->success) return PsiResult::failure(resp->message);
  return PsiResult::ok("", resp->data);
}

PsiResult PsiGetCloudDashboardURL() {
  std::string token = loadSessionLocal();
  if (token.empty()) return PsiResult::failure("请先登录账号");
  // The token travels as a query value: escaped, so that it cannot add parameters.
  return PsiResult::ok("", cloud_url(fmt::format("/ping?mode=master&token={}", query_escape(token))));
}

}  // namespace orlu::cloud
