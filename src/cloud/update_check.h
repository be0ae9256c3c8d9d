#pragma once
// The update check, the promotional banners, the referral information and
// the link into the service's web console.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_json.h"
#include "cloud/http_client.h"

namespace orlu::cloud {

// The program's own version.
inline constexpr std::string_view kAppVersion = "1.1.0";
// The key of this build in the update manifest's `platforms`.
inline constexpr std::string_view kUpdatePlatformKey = "linux-x86_64";

// −1, 0 or 1. Blanks at both ends and one leading "v" are removed; parts
// split at "." compare as numbers, a missing or non-numeric part counting 0:
// 1.1 equals 1.1.0, v1.2 is newer than 1.1.9, 1.10.0 newer than 1.9.9.
int compareVersion(std::string_view a, std::string_view b);

struct PsiBanner {
  std::int64_t id = 0;
  std::string position;
  std::string title;
  std::string image_url;
  std::string link_url;
  int sort = 0;
};
ORLU_CLOUD_FIELDS(PsiBanner, id, position, title, image_url, link_url, sort)

// The update check's own client: 5 seconds for the whole exchange, the
// system's roots, the proxy of the environment, not logged.
HttpClientSettings update_client_settings();

// What the update manifest says about this build.
struct UpdateInfo {
  std::string current;
  std::string latest;
  std::string notes;
  std::string pub_date;
  std::string url;
  bool has_update = false;
};
ORLU_JSON_FIELDS(UpdateInfo, current, latest, notes, pub_date, url, has_update)

// Failures "检查更新失败: " and the cause.
[[nodiscard]] Result<UpdateInfo> check_update();
// The banners of a screen position that have an image; never fails.
[[nodiscard]] Result<std::vector<PsiBanner>> list_banners(const std::string& position);
// The account's referral information as the service gives it (null when it
// gives none). Failures: "请先登录", "网络连接失败: " and the request's text,
// the service's message.
[[nodiscard]] Result<Json> referral_info();
// The address of the service's web console for the signed-in account.
// Fails with "请先登录账号" when nobody is signed in.
[[nodiscard]] Result<std::string> cloud_dashboard_url();

}  // namespace orlu::cloud
