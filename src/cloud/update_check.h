#pragma once
// The update check, the promotional banners, the referral information and
// the link into the service's web console.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/psi_result.h"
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

// data: {current, latest, notes, pub_date, url, has_update}; failures
// "检查更新失败: " and the cause.
PsiResult PsiCheckUpdate();
// The banners of a screen position that have an image; always success.
PsiResult PsiListBanners(const std::string& position);
// The account's referral information as the service gives it.
PsiResult PsiGetReferralInfo();
// The address of the service's web console for the signed-in account.
PsiResult PsiGetCloudDashboardURL();

}  // namespace orlu::cloud
