#pragma once
// Requests with the login record's token, for operations that answer "未登录"
// when nobody is signed in.
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"

namespace orlu::cloud {

// Sends the request with the saved token. Fails with "未登录" without one and
// with the request's text when it cannot be sent.
[[nodiscard]] Result<apiResp> signed_in_request(std::string_view method, std::string_view path,
                                                const Json* body = nullptr);

// The `data` of an accepted GET; fails as above and with the reply's message
// when the service refuses (kind remote).
[[nodiscard]] Result<Json> signed_in_get_data(std::string_view path);

}  // namespace orlu::cloud
