// Master-data synchronisation with the cloud service, against the local fake
// of the service that the tests use.
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "cloud/auth.h"
#include "cloud/session.h"
#include "env.h"
#include "support/fake_cloud.h"

namespace orlu::bench {

namespace {

// The requests of one synchronisation, replayed by a bare client.
struct Replay {
  std::unique_ptr<httplib::Client> client;
  std::vector<testing::FakeRequest> requests;

  void run() {
    for (const auto& r : requests) {
      httplib::Headers headers;
      for (const auto& [name, value] : r.headers) {
        if (name == "Authorization" || name == "authorization") headers.emplace(name, value);
      }
      auto res = r.method == "GET" ? client->Get(r.target, headers)
                                   : client->Post(r.target, headers, r.body, "application/json");
      if (!res || res->status != 200) fail_workload("replay " + r.target);
      if (Json::parse(res->body, nullptr, false).is_discarded()) fail_workload("replay answer " + r.target);
    }
  }
};

ORLU_BENCHMARK({.order = 520,
                .name = "`PsiSyncMasterData` with nothing new (push and pull), 10,000 products and members (1M book)",
                .baseline = "the same requests to the fake service by a bare client",
                .runs = 9,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  auto cloud = std::make_shared<testing::FakeCloud>();
                  auto address = std::make_shared<testing::ScopedCloudAddress>(cloud->base_url());
                  cloud->add_account("13800000000", "bench@example.com", "secret1", "小店");
                  if (!cloud::AuthLogin("13800000000", "secret1").success) fail_workload("sign-in at the fake");
                  env.open(BookKind::kRows1M);
                  // The first synchronisation pushes the book's master data; later ones find nothing new.
                  env.call("PsiSyncMasterData");
                  cloud->clear_received();
                  env.call("PsiSyncMasterData");
                  auto replay = std::make_shared<Replay>();
                  replay->requests = cloud->received();
                  replay->client = std::make_unique<httplib::Client>(cloud->base_url());
                  replay->client->set_keep_alive(true);
                  replay->client->set_tcp_nodelay(true);
                  const std::size_t requests = replay->requests.size();
                  return {timed([&env] { env.call("PsiSyncMasterData"); }), timed([replay] { replay->run(); }),
                          [&env, cloud, address] {
                            cloud::clearSessionLocal();
                            env.close();
                          },
                          [requests] { return std::to_string(requests) + " requests per synchronisation"; }};
                }});

}  // namespace

}  // namespace orlu::bench
