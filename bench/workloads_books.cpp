// Workloads of opening and closing books (plain and sealed), the back end's
// memory, and the browser transport.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/hex.h"
#include "bench.h"
#include "books/tenant_registry.h"
#include "env.h"

namespace orlu::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time on the steady clock since `start`, in fractional milliseconds.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---------------------------------------------------------------- streamed sealing, by hand

constexpr std::size_t kPiece = 1 << 20;
// The sealed layout both functions below keep: a 12-byte GCM nonce at the start, the ciphertext,
// then the 16-byte tag at the end.
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;

// PBKDF2-HMAC-SHA256 over the book's password, 100,000 iterations, with the salt the tenant config
// keeps hex-encoded for this book id, gives the 32-byte AES key; a config that fails to load or a
// salt that is not hex fails the workload.
std::vector<unsigned char> key_of(Env& env, const Book& book) {
  auto cfg = books::psiLoadConfig(env.app().dataDirPath());
  if (!cfg) fail_workload(cfg.error().message);
  auto salt = hex_decode(cfg->find(book.id)->enc_salt);
  if (!salt) fail_workload("salt");
  std::vector<unsigned char> key(32);
  PKCS5_PBKDF2_HMAC(book.password.data(), static_cast<int>(book.password.size()), salt->data(),
                    static_cast<int>(salt->size()), 100'000, EVP_sha256(), 32, key.data());
  return key;
}

// Loops over partial writes until all n bytes are out; a write returning zero or an error fails
// the workload.
void write_all(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) fail_workload("write");
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Reads until n bytes or end of file; the count is short only at end of file, and a read error
// fails the workload.
std::size_t read_full(int fd, unsigned char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0) fail_workload("read");
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// Streamed read + PBKDF2 + AES-256-GCM decrypt + write + fsync, the tag checked at the end.
void bare_unseal(Env& env, const Book& book, const fs::path& target) {
  // The key is derived inside the timed call, so PBKDF2's cost is part of this baseline's time.
  const auto key = key_of(env, book);
  int in = ::open(book.file.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) fail_workload("open");
  // The ciphertext length is the file less its nonce and tag, so a file of 100 MB plus 28 bytes
  // holds 100 MB to decrypt.
  const std::size_t size = fs::file_size(book.file) - kNonce - kTag;
  std::array<unsigned char, kNonce> nonce{};
  std::array<unsigned char, kTag> tag{};
  read_full(in, nonce.data(), kNonce);
  // pread takes the tag from the end without moving the file offset, so the loop below goes on
  // reading right after the nonce.
  if (::pread(in, tag.data(), kTag, static_cast<off_t>(kNonce + size)) != static_cast<ssize_t>(kTag)) {
    fail_workload("tag");
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
  std::vector<unsigned char> buf(kPiece), plain(kPiece);
  std::size_t left = size;
  // Reads exactly `size` bytes in pieces of up to 1 MiB, so the tag is never fed to the decryptor;
  // 2.5 MiB of ciphertext goes in as 1, 1 and 0.5 MiB.
  while (left > 0) {
    const std::size_t n = read_full(in, buf.data(), std::min(left, kPiece));
    int len = 0;
    EVP_DecryptUpdate(ctx, plain.data(), &len, buf.data(), static_cast<int>(n));
    write_all(out, plain.data(), static_cast<std::size_t>(len));
    left -= n;
  }
  // The expected tag must be set before the final call, which is where GCM checks it; the
  // plaintext is already on disk before the check gives its verdict.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag.data());
  int len = 0;
  const bool ok = EVP_DecryptFinal_ex(ctx, plain.data(), &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  ::fsync(out);
  ::close(out);
  ::close(in);
  // Both files are closed before a failed check throws, so no descriptor stays open.
  if (!ok) fail_workload("the baseline's tag check failed");
}

// Streamed read + AES-256-GCM encrypt + write + fsync + rename.
void bare_seal(const std::vector<unsigned char>& key, const fs::path& source, const fs::path& target) {
  // Writes to a ".tmp" sibling and renames it only after the data is synced, so the target path is
  // replaced in one step.
  fs::path tmp = target;
  tmp += ".tmp";
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) fail_workload("open");
  std::array<unsigned char, kNonce> nonce{};
  // A fresh random nonce for each seal, written first so the output keeps the layout bare_unseal
  // reads.
  RAND_bytes(nonce.data(), kNonce);
  write_all(out, nonce.data(), kNonce);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
  std::vector<unsigned char> buf(kPiece), sealed(kPiece);
  for (;;) {
    // Reads to end of file in 1 MiB pieces; an empty source gives a file of just nonce and tag.
    const std::size_t n = read_full(in, buf.data(), kPiece);
    if (n == 0) break;
    int len = 0;
    EVP_EncryptUpdate(ctx, sealed.data(), &len, buf.data(), static_cast<int>(n));
    write_all(out, sealed.data(), static_cast<std::size_t>(len));
  }
  int len = 0;
  std::array<unsigned char, kTag> tag{};
  EVP_EncryptFinal_ex(ctx, sealed.data(), &len);
  // GCM gives its tag only after the final call; appending it last completes nonce, ciphertext,
  // tag.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag.data());
  EVP_CIPHER_CTX_free(ctx);
  write_all(out, tag.data(), kTag);
  ::fsync(out);
  ::close(out);
  ::close(in);
  fs::rename(tmp, target);
}

// ---------------------------------------------------------------- opening and closing

ORLU_BENCHMARK({.order = 400,
                .name = "`PsiOpenTenant`, plain 100 MB book",
                .baseline = "bare open and first read",
                .runs = 9,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  // Looked up, and generated on first use, in setup outside any timing; the
                  // lambdas hold their own copies of the Book.
                  const Book book = env.book(BookKind::kPlain100MB);
                  return {[&env, book] {
                            // Each timed open starts from a closed book, so closing is never part
                            // of the sample; the plain book opens with an empty password.
                            env.close();
                            const auto start = Clock::now();
                            env.call("PsiOpenTenant", Json::array({book.id, ""}));
                            return ms_since(start);
                          },
                          timed([book] {
                            // The baseline is a bare connection reading one count, so it pays only
                            // for opening the file and its first query.
                            RawDb db(book.file);
                            (void)db.scalar("SELECT COUNT(*) FROM tenant_info");
                          }),
                          [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 410,
                .name = "`PsiOpenTenant`, sealed 100 MB book",
                .baseline = "streamed read + PBKDF2 + AES-256-GCM decrypt + write + fsync",
                .runs = 7,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  const Book book = env.book(BookKind::kSealed100MB);
                  const fs::path target = env.scratch("unsealed.db");
                  return {[&env, book] {
                            env.close();
                            const auto start = Clock::now();
                            env.call("PsiOpenTenant", Json::array({book.id, book.password}));
                            return ms_since(start);
                          },
                          [&env, book, target] {
                            const auto start = Clock::now();
                            bare_unseal(env, book, target);
                            const double ms = ms_since(start);
                            fs::remove(target);
                            return ms;
                          },
                          [&env] { env.close(); }};
                }});

ORLU_BENCHMARK({.order = 420,
                .name = "closing (sealing back) the sealed 100 MB book",
                .baseline = "streamed read + encrypt + write + fsync + rename",
                .runs = 7,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  const Book book = env.book(BookKind::kSealed100MB);
                  const fs::path plain = env.scratch("plain-copy.db");
                  // Setup unseals once, untimed, to give the baseline a plain source, and derives
                  // the key once, so here the baseline's time holds no PBKDF2.
                  bare_unseal(env, book, plain);
                  auto key = std::make_shared<std::vector<unsigned char>>(key_of(env, book));
                  const fs::path target = env.scratch("resealed.db");
                  return {[&env, book] {
                            // Opening is outside the timing; only the close, which seals the book
                            // back, is measured.
                            env.open(BookKind::kSealed100MB);
                            const auto start = Clock::now();
                            env.close();
                            return ms_since(start);
                          },
                          timed([key, plain, target] { bare_seal(*key, plain, target); }),
                          [plain, target] {
                            fs::remove(plain);
                            fs::remove(target);
                          }};
                }});

// ---------------------------------------------------------------- memory of the back end

double idle_serve_mb(Env& env) { return env.start_serve()->peak_rss_mb(); }

// Each round measures a fresh serve process, so each peak covers one open of the sealed book from
// start; the process stops when its unique_ptr goes at the end of the round.
ORLU_BENCHMARK({.order = 430,
                .name = "peak memory of the back end opening the sealed 100 MB book",
                .baseline = "the back end idle",
                .unit = "MB",
                .runs = 3,
                .warmup = 0,
                .setup = [](Env& env) -> Sides {
                  // Closes this process's book before the serve processes open the same data
                  // folder.
                  env.close();
                  const Book book = env.book(BookKind::kSealed100MB);
                  return {[&env, book] {
                            auto serve = env.start_serve();
                            serve->call("PsiOpenTenant", Json::array({book.id, book.password}));
                            return serve->peak_rss_mb();
                          },
                          [&env] { return idle_serve_mb(env); }};
                }});

ORLU_BENCHMARK({.order = 435,
                .name = "peak memory of the back end while the sealed 100 MB book is sealed back on close",
                .baseline = "the back end with the book open, just before",
                .unit = "MB",
                .runs = 3,
                .warmup = 0,
                .setup = [](Env& env) -> Sides {
                  env.close();
                  const Book sealed = env.book(BookKind::kSealed100MB);
                  const Book small = env.book(BookKind::kServeSmall);
                  // Each round: the book opened in a fresh back end, then
                  // closed by opening a small plain book, which seals it back.
                  auto before = std::make_shared<double>(0);
                  // `before` is shared by both sides: the program records the resident memory with
                  // the sealed book open and the baseline returns what the latest program round
                  // recorded, which on odd rounds, where main runs the baseline first, is the
                  // previous round's value.
                  return {[&env, sealed, small, before] {
                            auto serve = env.start_serve();
                            serve->call("PsiOpenTenant", Json::array({sealed.id, sealed.password}));
                            *before = serve->rss_mb();
                            // The peak starts over from the memory now, so the reported peak
                            // covers only the switch to the small book, not the earlier open.
                            serve->reset_peak();
                            serve->call("PsiOpenTenant", Json::array({small.id, ""}));
                            return serve->peak_rss_mb();
                          },
                          [before] { return *before; }};
                }});

ORLU_BENCHMARK({.order = 440,
                .name = "peak memory of the back end, plain 100 MB book open and every list run once",
                .baseline = "the back end idle",
                .unit = "MB",
                .runs = 3,
                .warmup = 0,
                .setup = [](Env& env) -> Sides {
                  env.close();
                  const Book book = env.book(BookKind::kPlain100MB);
                  // List operations are found by name prefix in this process's binding table, so
                  // the row grows with each new PsiList operation; the note reports how many ran.
                  std::vector<std::string> lists;
                  for (const auto& op : env.table().operations()) {
                    if (op.name.starts_with("PsiList")) lists.push_back(op.name);
                  }
                  return {[&env, book, lists] {
                            auto serve = env.start_serve();
                            serve->call("PsiOpenTenant", Json::array({book.id, ""}));
                            // call_raw skips the success check, so a list answering with a failure
                            // still counts towards memory without failing the row.
                            for (const auto& name : lists) (void)serve->call_raw(name, Json::array());
                            return serve->peak_rss_mb();
                          },
                          [&env] { return idle_serve_mb(env); },
                          {},
                          [lists] { return fmt::format("{} list operations", lists.size()); }};
                }});

// ---------------------------------------------------------------- the browser transport

ORLU_BENCHMARK({.order = 300,
                .name = "a trivial bound call over one kept-alive connection to `orlu-psi-serve`",
                .baseline = "the same over one kept-alive connection to a bare keep-alive server (its own process)",
                .runs = 201,
                .warmup = 20,
                .setup = [](Env& env) -> Sides {
                  // Shared pointers let the copies of the callables share one process per side;
                  // the empty clean-up holds both too, keeping them up until the Sides are
                  // destroyed.
                  env.close();
                  std::shared_ptr<ServeProcess> serve = env.start_serve();
                  std::shared_ptr<ServeProcess> bare = env.start_bare_serve();
                  return {timed([serve] { serve->call("PsiGetStartupMode", Json::array()); }),
                          timed([bare] { bare->call("PsiGetStartupMode", Json::array()); }), [serve, bare] {}};
                }});

ORLU_BENCHMARK({.order = 305,
                .name = "start-up of `orlu-psi-serve` to its first answered call",
                .baseline = "a minimal server on the same libraries, started and asked the same way (posix_spawn, "
                            "its address read from a pipe, one call)",
                .runs = 15,
                .setup = [](Env& env) -> Sides {
                  env.close();
                  // Wraps a starter into a side whose sample spans spawning, reading the child's
                  // address and one answered call; stopping the process comes after the time is
                  // taken.
                  auto first_answer = [](auto start) {
                    return [start] {
                      const auto begun = Clock::now();
                      auto serve = start();
                      serve->call("PsiGetStartupMode", Json::array());
                      const double ms = ms_since(begun);
                      serve.reset();  // stopped outside the time
                      return ms;
                    };
                  };
                  return {first_answer([&env] { return env.start_serve(); }),
                          first_answer([&env] { return env.start_bare_serve(); })};
                }});

ORLU_BENCHMARK({.order = 310,
                .name = "save + approve a 10-line sales order over one kept-alive connection to `orlu-psi-serve`, "
                        "small book",
                .baseline = "the same in process",
                // About a millisecond a run, two processes taking turns on two
                // cores: enough runs that the median holds still.
                .runs = 201,
                .warmup = 20,
                .setup = [](Env& env) -> Sides {
                  // The serve process gets its own small book while this process opens another, so
                  // the two never work on the same file.
                  const Book serve_book = env.book(BookKind::kServeSmall);
                  env.open(BookKind::kSmall);
                  std::shared_ptr<ServeProcess> serve = env.start_serve();
                  serve->call("PsiOpenTenant", Json::array({serve_book.id, ""}));
                  // Builds a 10-line order from the book's own ids: the first ten products with
                  // codes starting B, quantities cycling 1, 2, 3 and price 12.5 + k, so line k = 4
                  // has quantity 2, price 16.5, amount 33; with fewer such products the order has
                  // fewer lines.
                  auto order_of = [](const fs::path& file) {
                    RawDb db(file);
                    Json items = Json::array();
                    Stmt s(db.get(), "SELECT id FROM product WHERE code LIKE 'B%' ORDER BY id LIMIT 10");
                    for (int k = 0; s.step(); ++k) {
                      items.push_back({{"product_id", s.int_at(0)},
                                       {"quantity", 1 + k % 3},
                                       {"price", 12.5 + k},
                                       {"amount", (1 + k % 3) * (12.5 + k)},
                                       {"unit", "个"},
                                       {"unit_factor", 1}});
                    }
                    // The customer is the lowest-id partner with a code starting C, and the
                    // warehouse the default one.
                    return Json{{"customer_id", db.scalar("SELECT MIN(id) FROM partner WHERE code LIKE 'C%'")},
                                {"warehouse_id", db.scalar("SELECT id FROM warehouse WHERE is_default = 1 LIMIT 1")},
                                {"items", items}};
                  };
                  const Json remote = order_of(serve_book.file);
                  const Json local = order_of(env.book(BookKind::kSmall).file);
                  // Each run saves a new order and approves it by the id in the answer's data, so
                  // both books grow by one order a run.
                  return {timed([serve, remote] {
                            Json saved = serve->call("PsiSaveSalesOrder", Json::array({remote}));
                            serve->call("PsiApproveSalesOrder", Json::array({saved["data"]["id"]}));
                          }),
                          timed([&env, local] {
                            Json saved = env.call("PsiSaveSalesOrder", Json::array({local}));
                            env.call("PsiApproveSalesOrder", Json::array({saved["data"]["id"]}));
                          }),
                          [&env, serve] { env.close(); }};
                }});

// One cold load in headless Chromium (a fresh profile): milliseconds from
// navigation to the launcher shown with its books loaded, the bytes loaded by
// then (all, and script and style alone) and the number of requests.
struct PageLoad {
  double ms = 0;
  double bytes = 0;
  double code_bytes = 0;
  // requests is a double too, so one sscanf format of four %lf fills every field.
  double requests = 0;
};

// `url`: the page's address (see launcher.mjs).
PageLoad launcher_load(Env& env, const std::string& url) {
  const fs::path script = env.source_dir() / "bench" / "launcher.mjs";
  const std::string cmd =
      fmt::format("cd '{}' && node '{}' '{}' 2>&1", (env.source_dir() / "frontend").string(), script.string(), url);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) fail_workload("node");
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (::pclose(p) != 0) fail_workload("launcher probe: " + out.substr(0, 200));
  PageLoad load;
  if (std::sscanf(out.c_str(), "%lf %lf %lf %lf", &load.ms, &load.bytes, &load.code_bytes, &load.requests) != 4) {
    fail_workload("launcher probe: " + out);
  }
  return load;
}

ORLU_BENCHMARK({.order = 320,
                .name = "launcher page interactive, headless Chromium, cold profile",
                .baseline = "a page of one element (the launcher's mark) served the same way: a server process on "
                            "the same libraries, the same headers and test hook",
                // Each load is a new browser: more runs than most rows, so the
                // medians hold still.
                .runs = 11,
                .warmup = 1,
                .setup = [](Env& env) -> Sides {
                  // A missing browser, node or Playwright package fails the row with the skip
                  // message, which the table shows as its note.
                  if (!fs::exists("/usr/bin/chromium") || std::system("command -v node >/dev/null 2>&1") != 0 ||
                      !fs::exists(env.source_dir() / "frontend" / "node_modules" / "playwright-core")) {
                    fail_workload("skipped: needs /usr/bin/chromium, node and frontend/node_modules");
                  }
                  // The launcher lists every book of the bench, whichever rows ran before.
                  for (BookKind kind : kEveryBook) env.book(kind);
                  env.close();
                  std::shared_ptr<ServeProcess> serve = env.start_serve();
                  std::shared_ptr<ServeProcess> bare = env.start_bare_serve();
                  // Shared so the note reads the byte and request counts of each side's last load.
                  auto program = std::make_shared<PageLoad>();
                  auto baseline = std::make_shared<PageLoad>();
                  return {[&env, serve, program] {
                            *program = launcher_load(env, serve->url());
                            return program->ms;
                          },
                          [&env, bare, baseline] {
                            *baseline = launcher_load(env, bare->url());
                            return baseline->ms;
                          },
                          [serve, bare] {},
                          [program, baseline] {
                            // Byte counts are shown in KB of 1024 bytes; the number of books
                            // listed is the count of kinds, not an answer of the launcher.
                            return fmt::format(
                                "{} books listed; loaded before interactive: {:.0f} KB in {:.0f} requests (script and "
                                "style {:.0f} KB); the one-element page: {:.1f} KB in {:.0f}",
                                std::size(kEveryBook), program->bytes / 1024, program->requests,
                                program->code_bytes / 1024, baseline->bytes / 1024, baseline->requests);
                          }};
                }});

}  // namespace

}  // namespace orlu::bench
