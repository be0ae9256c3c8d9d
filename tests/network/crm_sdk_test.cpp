// The partner-contacts client against a stand-in application: framing,
// request numbers, time limits, reconnection, the peer and folder checks,
// the bound operations and the contact offer after a partner save.
#include "network/crm_sdk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/bindings.h"
#include "base/clock.h"
#include "base/tasks.h"
#include "network/crm_sdk_binding.h"
#include "support/crm_test_server.h"
#include "support/master_data_fixture.h"
#include "test_support.h"

namespace orlu {
namespace {

using namespace std::chrono_literals;
using orlu::testing::CrmTestServer;

// The message a binding returns when no application answers the dial.
constexpr std::string_view kOffline = "CRM 未连接（Pellan未运行）";
// The message a binding returns when the application answers but refuses, or the exchange fails
// once connected.
constexpr std::string_view kTrouble = "CRM 通信异常，请重试或查看日志";

// Each test's runtime folder is root(), where CrmTestServer listens and where a default
// CrmSDKOptions client dials.
class CrmSdk : public orlu::testing::ConfigFolderTest {
 protected:
  // A client of the server in the runtime folder (the test's root folder).
  CrmSDKOptions options() const {
    CrmSDKOptions o;
    o.read_limit = 300ms;  // only the silent server waits for it
    return o;
  }
};

// Four calls take psi-1 to psi-4. The silent one is psi-3; its timeout drops the connection, so
// the fourth call dials again and the server counts two accepts. Both nullptr and Json::object()
// are sent as the empty object {}.
TEST_F(CrmSdk, RequestsAreNumberedAcrossReconnectionsAndAnEmptyPayloadIsAnObject) {
  CrmTestServer server(root());
  CrmSDK client(options());
  ASSERT_TRUE(client.Call("crm.ping", nullptr));
  ASSERT_TRUE(client.Call("crm.contact.list", Json{{"keyword", "王"}, {"limit", 5}}));
  server.stay_silent();
  auto silent = client.Call("crm.ping", nullptr);
  ASSERT_FALSE(silent);
  // A timeout is not "unavailable": the server was reached, so the failure is a broken exchange
  // rather than a missing application.
  EXPECT_FALSE(silent.error().unavailable);
  EXPECT_EQ(silent.error().text, "crm_sdk: read: i/o timeout");
  ASSERT_TRUE(client.Call("crm.ping", Json::object()));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], Json::parse(R"({"id":"psi-1","action":"crm.ping","payload":{}})"));
  EXPECT_EQ(requests[1]["id"], "psi-2");
  EXPECT_EQ(requests[1]["payload"], Json::parse(R"({"keyword":"王","limit":5})"));
  EXPECT_EQ(requests[3]["id"], "psi-4");
  EXPECT_EQ(server.accepted(), 2) << "the silent server's connection was dropped, the next call reconnected";
}

// Every case is answered on one connection, and accepted() ends at 1. The reply's id need not
// match the request's ("other" and "x" pass). Spaces around the object and a \r\n ending are
// accepted. A success without data gives null, and a JSON null reply counts as a failure with an
// empty error after the action name. A non-object, a non-boolean success and 100000 opening
// brackets are each refused as unmarshal errors without dropping the connection.
TEST_F(CrmSdk, RepliesThatKeepTheConnection) {
  struct Case {
    std::string reply;
    bool ok;
    std::string want;  // the data as text, or the error
  };
  const Case cases[] = {
      {"{\"id\":\"other\",\"success\":true,\"data\":{\"loggedIn\":true}}\r\n", true, R"({"loggedIn":true})"},
      {"  {\"success\":true}  \n", true, "null"},
      {"{\"id\":\"x\",\"success\":false,\"error\":\"not signed in\"}\n", false, "crm_sdk: crm.ping: not signed in"},
      {"null\n", false, "crm_sdk: crm.ping: "},
      {"not json\n", false, "crm_sdk: unmarshal response: "},
      {"{\"success\":\"yes\"}\n", false,
       "crm_sdk: unmarshal response: field \"success\" must be a boolean, not string"},
      {"[1]\n", false, "crm_sdk: unmarshal response: a reply must be a JSON object, not array"},
      {std::string(100000, '[') + "\n", false, "crm_sdk: unmarshal response: nesting too deep"},
  };
  CrmTestServer server(root());
  CrmSDK client(options());
  for (const auto& c : cases) {
    server.reply_raw(c.reply);
    auto r = client.Call("crm.ping", nullptr);
    ASSERT_EQ(r.has_value(), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(to_text(*r), c.want);
    } else {
      EXPECT_FALSE(r.error().unavailable);
      // Only the start is compared, so parser detail after the prefix, as in "not json", may vary.
      EXPECT_TRUE(r.error().text.starts_with(c.want)) << r.error().text;
    }
  }
  EXPECT_EQ(server.accepted(), 1);
}

// The limit counts the whole line with its line feed: exactly 1 MiB is read, and one more byte
// fails with a read error that drops the connection, so the next call dials again.
TEST_F(CrmSdk, AReplyLineOverOneMebibyteIsAReadErrorAndDropsTheConnection) {
  CrmTestServer server(root());
  // A mebibyte written by the stand-in on a busy machine can take longer than
  // the short limit the silent-server tests use; this test waits for the lines.
  CrmSDKOptions o = options();
  o.read_limit = 30s;
  CrmSDK client(o);
  // For 1 << 20 = 1048576 bytes, the head is 24 bytes and the tail 3, leaving 1048576 - 27 x's,
  // which is the size checked for the returned data.
  auto line_of = [](std::size_t bytes) {  // a reply line of `bytes` bytes with its line feed
    std::string head = R"({"success":true,"data":")";
    std::string tail = "\"}\n";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  server.reply_raw(line_of(1 << 20));
  auto fits = client.Call("crm.ping", nullptr);
  ASSERT_TRUE(fits) << fits.error().text;
  EXPECT_EQ(fits->get<std::string>().size(), (1u << 20) - 27);

  server.reply_raw(line_of((1 << 20) + 1));
  auto too_long = client.Call("crm.ping", nullptr);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text, "crm_sdk: read: reply line too long");
  // The call after the oversized line succeeds on a fresh connection, which makes the second
  // accept.
  ASSERT_TRUE(client.Call("crm.ping", nullptr));
  EXPECT_EQ(server.accepted(), 2);
}

// The first server goes away while the client still holds its connection. The next call fails
// once, and is not marked unavailable. The error is "connection closed" or a write error,
// depending on whether the client notices the close on write or on read. The call after it dials
// the second server and is psi-3, because the failed call used psi-2.
TEST_F(CrmSdk, AClosedConnectionFailsOnceAndTheNextCallReconnects) {
  CrmSDK client(options());
  {
    CrmTestServer first(root());
    ASSERT_TRUE(client.Call("crm.ping", nullptr));
    // The application quits; the client still holds the connection.
  }
  CrmTestServer second(root());
  auto r = client.Call("crm.ping", nullptr);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().unavailable);
  EXPECT_TRUE(r.error().text == "crm_sdk: connection closed" || r.error().text.starts_with("crm_sdk: write: "))
      << r.error().text;
  ASSERT_TRUE(client.Call("crm.ping", nullptr));
  EXPECT_EQ(second.requests().back()["id"], "psi-3");
}

// Connected() dials when no connection is open, and keeps the open one. The second Connected()
// makes no new accept, so the server counts one. Without a server the dial error is marked
// unavailable.
TEST_F(CrmSdk, NoServerIsUnavailableAndConnectedOpensLazily) {
  CrmSDK client(options());
  EXPECT_FALSE(client.Connected());
  auto r = client.Call("crm.ping", nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().unavailable);
  EXPECT_TRUE(r.error().text.starts_with("crm_sdk: unavailable: dial: connect ")) << r.error().text;

  CrmTestServer server(root());
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Connected());
  ASSERT_TRUE(client.Call("crm.ping", nullptr));
  EXPECT_EQ(server.accepted(), 1);
  // The failed dial used psi-1, so the first request the server sees is psi-2.
  EXPECT_EQ(server.requests()[0]["id"], "psi-2") << "the failed dial took a number";
}

// The peer check runs after the socket connects but before any byte is written. With uid set one
// past the current user, the server sees a connection end having received 0 bytes, and the client
// reports unavailable and not connected. The folder check refuses a socket_dir owned by another
// user before dialling, so the server in the folder counts only the accept from the first client.
TEST_F(CrmSdk, AServerOrFolderOfAnotherUserIsRefusedBeforeAnythingIsSent) {
  {
    CrmTestServer server(root());
    CrmSDKOptions o = options();
    o.uid = platform::current_uid() + 1;
    CrmSDK client(o);
    auto r = client.Call("crm.ping", nullptr);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().unavailable);
    EXPECT_NE(r.error().text.find("the server runs as another user"), std::string::npos) << r.error().text;
    EXPECT_FALSE(client.Connected());
    ASSERT_TRUE(server.wait_ended(2));
    EXPECT_EQ(server.bytes_received(), 0u);
  }
  auto folder = root() / "crm";
  ASSERT_TRUE(platform::user_socket_dir(folder, platform::current_uid()));
  CrmTestServer server(folder);
  CrmSDKOptions o = options();
  o.socket_dir = folder;
  ASSERT_TRUE(CrmSDK(o).Call("crm.ping", nullptr)) << "the folder of this user is used";
  o.uid = platform::current_uid() + 1;
  auto r = CrmSDK(o).Call("crm.ping", nullptr);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().unavailable);
  EXPECT_EQ(r.error().text, "crm_sdk: unavailable: dial: " + folder.string() + " belongs to another user");
  EXPECT_EQ(server.accepted(), 1);
}

// ---------------------------------------------------------------- bound operations

// Installs a socket client of the runtime folder as the process's client.
class ScopedSocketClient {
 public:
  // The destructor waits for the process's background tasks before uninstalling, so work queued by
  // a call, such as the contact offer after a partner save, still runs against this client.
  explicit ScopedSocketClient(CrmSDKOptions options) { install_crm_client(std::make_shared<CrmSDK>(options)); }
  ~ScopedSocketClient() {
    process_tasks().wait_idle();
    install_crm_client(nullptr);
  }
  ScopedSocketClient(const ScopedSocketClient&) = delete;
  ScopedSocketClient& operator=(const ScopedSocketClient&) = delete;
};

// The fixture registers the CRM bindings into the area, so call(op) reaches the bound operations.
class CrmBinding : public orlu::testing::MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    bind_area(register_crm_bindings);
  }
  CrmSDKOptions options() const {
    CrmSDKOptions o;
    o.read_limit = 300ms;
    return o;
  }
};

// Required keys are sent even when empty or zero, such as keyword "", limit 0 and to_contact_id 0.
// Optional keys that are empty strings, zero numbers or empty arrays are left out. The payloads
// are compared as text, so the key order counts too: required keys first, then the optional ones
// in the given order.
TEST_F(CrmBinding, PayloadsLeaveOutEmptyOptionalKeys) {
  struct Case {
    const char* op;
    Json args;
    const char* action;
    const char* payload;
  };
  const Case cases[] = {
      {"CrmPing", Json::array(), "crm.ping", "{}"},
      {"CrmFindFriends", Json::array(), "crm.contact.findFriends", "{}"},
      {"CrmListContacts", Json::array({"", 0}), "crm.contact.list", R"({"keyword":"","limit":0})"},
      {"CrmBillPush",
       {0, "销售单 S1", "12.50", "", "", "", "", "k1"},
       "crm.bill.push",
       R"({"to_contact_id":0,"title":"销售单 S1","amount":"12.50","idempotency_key":"k1"})"},
      {"CrmBillPush",
       {7, "t", "1.00", "CNY", "n", "psi", "sales-1", "k2"},
       "crm.bill.push",
       R"({"to_contact_id":7,"title":"t","amount":"1.00","idempotency_key":"k2","currency":"CNY","note":"n","src_app":"psi","src_id":"sales-1"})"},
      {"CrmShareCreate", {9, 0, ""}, "crm.share.create", R"({"bill_id":9})"},
      {"CrmShareCreate", {9, 24, "1234"}, "crm.share.create", R"({"bill_id":9,"ttl_hours":24,"passcode":"1234"})"},
      {"CrmContactCreate", {"王", "", "", "", "", Json::array()}, "crm.contact.create", R"({"name":"王"})"},
      {"CrmContactCreate",
       {"王", "公司", "139", "路", "注", Json::array({"客户", "psi"})},
       "crm.contact.create",
       R"({"name":"王","company":"公司","phone":"139","address":"路","note":"注","tags":["客户","psi"]})"},
      {"CrmContactUpdate",
       {3, "王", "", "", "", "", {"x"}},
       "crm.contact.update",
       R"({"id":3,"name":"王","tags":["x"]})"},
      {"CrmNotify", {"标题", "内容", "", ""}, "crm.notification.show", R"({"title":"标题","body":"内容"})"},
      {"CrmNotify",
       {"标题", "内容", "warn", "open"},
       "crm.notification.show",
       R"({"title":"标题","body":"内容","level":"warn","action":"open"})"},
  };
  CrmTestServer server(root());
  ScopedSocketClient client(options());
  std::size_t n = 0;
  for (const auto& c : cases) {
    Json r = call(c.op, c.args);
    EXPECT_EQ(r["success"], true) << c.op;
    auto requests = server.requests();
    // Each operation sends exactly one request, and all of them share one client, so the numbering
    // starts at psi-1.
    ASSERT_EQ(requests.size(), ++n) << c.op;
    EXPECT_EQ(requests.back()["action"], c.action);
    EXPECT_EQ(to_text(requests.back()["payload"]), c.payload) << c.op;
  }
  EXPECT_EQ(server.requests().front()["id"], "psi-1");
}

// The result's data is the reply's data, and is absent when the reply has none. CrmNotify drops
// the reply data and sets its own message instead.
TEST_F(CrmBinding, SuccessCarriesTheReplyDataAndNotifyItsOwnMessage) {
  CrmTestServer server(root());
  ScopedSocketClient client(options());
  server.reply(Json{{"success", true}, {"data", {{"loggedIn", true}}}});
  EXPECT_EQ(call("CrmPing"), Json::parse(R"({"success":true,"message":"","data":{"loggedIn":true}})"));
  server.reply(Json{{"success", true}});
  EXPECT_EQ(call("CrmFindFriends"), Json::parse(R"({"success":true,"message":""})"));
  server.reply(Json{{"success", true}, {"data", {{"shown", 1}}}});
  EXPECT_EQ(call("CrmNotify", {"t", "b", "", ""}), Json::parse(R"({"success":true,"message":"已推送"})"));
  EXPECT_EQ(call("CrmConnected"), true);
}

// With no server, each of the eight operations returns the same offline result, and CrmConnected
// is false.
TEST_F(CrmBinding, FailuresAreOfflineResultsWithTheirLogLines) {
  ScopedSocketClient client(options());
  const Json offline = {{"success", false}, {"message", kOffline}, {"data", {{"crm_offline", true}}}};
  const char* ops[] = {"CrmPing",          "CrmFindFriends",   "CrmListContacts", "CrmBillPush",
                       "CrmContactCreate", "CrmContactUpdate", "CrmNotify",       "CrmShareCreate"};
  for (const char* op : ops) EXPECT_EQ(call(op), offline) << op;
  EXPECT_EQ(call("CrmConnected"), false);

  // The note that the application is not running: once in ten minutes.
  SystemTime t0 = now() + std::chrono::days{3650};
  SystemTime t = t0;
  ScopedClock clock([&] { return t; });
  auto notes = [&](auto&& run) {
    ::testing::internal::CaptureStdout();
    run();
    std::string out = ::testing::internal::GetCapturedStdout();
    int count = 0;
    for (auto at = out.find("[crm] CRM 未运行，已静默降级 action="); at != std::string::npos;
         at = out.find("[crm] CRM 未运行，已静默降级 action=", at + 1)) {
      ++count;
    }
    return count;
  };
  // A note at t0, none 9 minutes later even for another action, and a note again at exactly 10
  // minutes.
  EXPECT_EQ(notes([&] { call("CrmPing"); }), 1);
  t = t0 + 9min;
  EXPECT_EQ(notes([&] { call("CrmFindFriends"); }), 0);
  t = t0 + 10min;
  EXPECT_EQ(notes([&] { call("CrmPing"); }), 1);

  // A refusal by the application keeps the connection and logs every time.
  CrmTestServer server(root());
  server.reply(Json{{"success", false}, {"error", "未登录"}});
  ::testing::internal::CaptureStdout();
  Json refused = call("CrmPing");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused, Json({{"success", false}, {"message", kTrouble}, {"data", {{"crm_offline", true}}}}));
  EXPECT_NE(out.find(" [crm] 调用失败 action=crm.ping err=crm_sdk: crm.ping: 未登录\n"), std::string::npos) << out;
  EXPECT_EQ(call("CrmPing")["success"], true);
  EXPECT_EQ(server.accepted(), 1);
}

// The save returns its success message while the contact create is still waiting on a server that
// never answers. Destroying the server closes the connection, which ends that call. wait_idle then
// lets the background task write its failure line. With no contact name, the partner's name is
// sent, tagged by its customer type and with psi.
TEST_F(CrmBinding, APartnerSaveReturnsWhileItsContactIsStillBeingCreated) {
  auto server = std::make_unique<CrmTestServer>(root());
  CrmSDKOptions o = options();
  o.read_limit = 60s;  // the stand-in never answers; its end ends the call
  ScopedSocketClient client(o);
  server->stay_silent();
  std::int64_t customer = scalar("SELECT id FROM partner_type WHERE code='customer'");
  Json saved = call("PsiSavePartner", Json::array({{{"name", "无联系人公司"}, {"type_ids", {customer}}}}));
  EXPECT_EQ(saved["message"], "保存成功");

  auto requests = server->wait_requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["action"], "crm.contact.create");
  EXPECT_EQ(requests[0]["payload"], Json::parse(R"({"name":"无联系人公司","tags":["客户","psi"]})"));

  ::testing::internal::CaptureStdout();
  server.reset();
  process_tasks().wait_idle();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" [crm-sync] contact create failed: crm_sdk: connection closed\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace orlu
