#pragma once
// The one request routine of every marketplace call, and the reading of its
// reply.
//
//   auto reply = mall_request("GET", "/api/mall/relation/list");   // message and data, or the refusal
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "cloud/cloud_client.h"

namespace orlu {

inline constexpr std::string_view kMallSignInFirst = "请先登录";

// Sends `method` (any, PATCH included) to the cloud base address followed by
// `path` ("/api/mall/..."), with the stored login token read afresh, the
// JSON text of `body` when given (POST, PUT and PATCH without one declare an
// empty body), "Content-Type: application/json" on every request and the
// bearer header, through the shared cloud client. The HTTP
// status is not looked at; a body that is no envelope gives an envelope with
// `success` false and an empty message.
// Errors: "请先登录" without a token (nothing is sent); the request's own text
// when it cannot be built; "网络连接失败，请检查网络" when the exchange fails.
[[nodiscard]] Result<cloud::apiResp> mallReq(std::string_view method, std::string_view path,
                                             const Json* body = nullptr);

// A reply of mallReq: an error as it is; a refusal of kind remote with the
// service's message; an accepted reply.
[[nodiscard]] Result<cloud::ServiceReply> mall_reply(const Result<cloud::apiResp>& resp);
// `mall_reply(mallReq(...))`.
[[nodiscard]] Result<cloud::ServiceReply> mall_request(std::string_view method, std::string_view path,
                                                       const Json* body = nullptr);

// A value escaped as one path segment: letters, digits and "-_~" stay, every
// other byte becomes "%XX" (a blank "%20", "/" "%2F", "." "%2E").
std::string mall_path_segment(std::string_view value);

}  // namespace orlu
