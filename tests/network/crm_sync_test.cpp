// The contact offer to the partner-contacts application and the throttled
// note while the application is not running.
#include "network/crm_sync.h"

#include <gtest/gtest.h>

#include "network/crm_client.h"
#include "support/fake_crm_client.h"
#include "test_support.h"

namespace orlu {
namespace {

using orlu::testing::FakeCrmClient;
using orlu::testing::ScopedCrmClient;
using namespace std::chrono_literals;

class CrmSync : public orlu::testing::ConfigFolderTest {};

// The name falls back to the company. Empty phone, address and note are left out, and tags are
// sent even when empty. With neither a name nor a company, no call is made.
TEST_F(CrmSync, PayloadOfTheContact) {
  struct Case {
    std::string name, company, phone, address, note;
    std::vector<std::string> tags;
    Json want;  // null: no call
  };
  const Case cases[] = {
      {"王",
       "公司",
       "1",
       "路",
       "注",
       {"客户", "psi"},
       {{"name", "王"},
        {"company", "公司"},
        {"tags", {"客户", "psi"}},
        {"phone", "1"},
        {"address", "路"},
        {"note", "注"}}},
      {"", "公司", "", "", "", {"psi"}, {{"name", "公司"}, {"tags", {"psi"}}}},
      {"王", "", "", "", "", {}, {{"name", "王"}, {"tags", Json::array()}}},  // tags always sent
      {"", "", "1", "路", "注", {"psi"}, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh fake for each case, so calls() holds only that case's request.
    ScopedCrmClient crm(std::make_shared<FakeCrmClient>());
    crmSyncContactTags(c.name, c.company, c.phone, c.address, c.note, c.tags);
    auto calls = crm->calls();
    if (c.want.is_null()) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "crm.contact.create");
    EXPECT_EQ(calls[0].second, c.want);
  }
}

// A failing client makes crmSyncContactTags write only a log line carrying the error text.
TEST_F(CrmSync, FailuresOnlyReachTheLog) {
  ScopedCrmClient crm(std::make_shared<FakeCrmClient>(std::unexpected(CrmError{false, "crm_sdk: read: EOF"})));
  ::testing::internal::CaptureStdout();
  crmSyncContactTags("王", "", "", "", "", {"psi"});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" [crm-sync] contact create failed: crm_sdk: read: EOF\n"), std::string::npos) << out;
}

// With no client installed, crmClient() gives one whose dial fails as unavailable. The offer then
// writes no crm-sync line, and at most the throttled note.
TEST_F(CrmSync, WithoutAConnectedClientTheApplicationIsNotRunning) {
  auto reply = crmClient()->Call("crm.ping", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().unavailable);
  EXPECT_TRUE(reply.error().text.starts_with("crm_sdk: unavailable: dial: ")) << reply.error().text;
  EXPECT_FALSE(crmClient()->Connected());

  // The offer takes the not-running path: at most the throttled note.
  ::testing::internal::CaptureStdout();
  crmSyncContactTags("王", "", "", "", "", {"psi"});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("[crm-sync]"), std::string::npos) << out;
}

// A note is written when at least 600 s have passed since the last one written, or when the clock
// has gone back before it. Examples: 600 s after 0 writes; 1199 s is 599 s after 600 and is
// silent; 1300 s is 700 s after 600 and writes. -3600 s lies before the last note and writes, and
// -3599 s is 1 s after it and is silent.
TEST_F(CrmSync, TheNotRunningNoteIsWrittenAtMostOnceInTenMinutes) {
  SystemTime t0 = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 9h;
  SystemTime t = t0;
  ScopedClock clock([&] { return t; });
  CrmUnavailableLog log;
  struct Step {
    std::chrono::seconds at;
    bool written;
  };
  const Step steps[] = {{0s, true},     {1s, false},   {599s, false},  {600s, true},
                        {1199s, false}, {1300s, true}, {-3600s, true},  // the clock was set back
                        {-3599s, false}};
  for (const auto& s : steps) {
    t = t0 + s.at;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(log.note("crm.contact.create", "crm_sdk: unavailable: dial: x"), s.written) << s.at.count();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("[crm] CRM 未运行，已静默降级 action=crm.contact.create err=crm_sdk: unavailable: dial: x\n") !=
                  std::string::npos,
              s.written)
        << out;
  }
}

}  // namespace
}  // namespace orlu
