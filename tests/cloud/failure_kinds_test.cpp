// The kinds of the client's failures, on which callers decide: only an
// exchange that failed is the remote service's, never an address that could
// not be used or a reply longer than allowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/http_client.h"
#include "support/fake_cloud.h"

namespace orlu::cloud {
namespace {

using testing::FakeCloud;
using testing::FakeReply;

HttpRequest get(std::string url) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  return r;
}

TEST(HttpFailureKinds, OnlyAFailedExchangeIsRemote) {
  int silent_port = 0;
  {
    FakeCloud gone;
    silent_port = gone.port();
  }
  HttpClient client(HttpClientSettings{});
  struct Case {
    std::string url;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(silent_port) + "/api/x", ErrorKind::remote},
      {"ftp://127.0.0.1/api/x", ErrorKind::invalid_input},
      {"http://example.com/api/x", ErrorKind::invalid_input},
      {"not an address", ErrorKind::invalid_input},
  };
  for (const auto& c : cases) {
    auto reply = client.send(get(c.url));
    ASSERT_FALSE(reply) << c.url;
    EXPECT_EQ(reply.error().kind, c.kind) << c.url << ": " << reply.error().message;
    EXPECT_EQ(reply.error().message == kNetworkFailure, c.kind == ErrorKind::remote) << c.url;
  }
}

TEST(HttpFailureKinds, AReplyLongerThanAllowedIsNotAFailedExchange) {
  FakeCloud cloud;
  cloud.script("/api/big", FakeReply::bytes(std::string(4096, 'x')));
  HttpClient client(HttpClientSettings{});
  HttpRequest request = get(cloud.base_url() + "/api/big");
  request.max_reply_bytes = 16;
  auto reply = client.send(request);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, kReplyTooLarge);
  EXPECT_NE(reply.error().kind, ErrorKind::remote);
}

}  // namespace
}  // namespace orlu::cloud
