// A seeded fuzz driver for compilers without coverage-guided fuzzing: runs
// every seed of the corpus folders, then mutations of them drawn from a
// pseudo-random generator with a fixed seed, for a number of seconds or runs.
// The same seed and run count repeat the same inputs. When the process dies
// (a sanitizer's report or a violated property) the input under test is
// written to "crash-<target>-<seed>-<run>" in the working folder first.
//
//   orlu-fuzz-<target> [--seconds=60] [--runs=N] [--seed=1] [--max-len=4096] CORPUS_DIR...
//   orlu-fuzz-<target> FILE         runs one input (to repeat a crash)
//   orlu-fuzz-<target> --seconds=0 CORPUS_DIR   runs the seeds only (the test command's form)
//
// Built with or without a sanitizer: the sanitizer's death callback is
// declared weak, so a build without one links and keeps the input on an
// abort alone.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string target_name;
std::uint64_t seed = 1;
std::uint64_t run_no = 0;
const Bytes* current = nullptr;

void keep_current_input() {
  if (current == nullptr) return;
  std::string name = "crash-" + target_name + "-" + std::to_string(seed) + "-" + std::to_string(run_no);
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(current->data(), 1, current->size(), f);
    std::fclose(f);
    std::fprintf(stderr, "input kept in %s\n", name.c_str());
  }
}

extern "C" void on_abort_signal(int) {
  keep_current_input();
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void run_one(const Bytes& input) {
  current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  current = nullptr;
}

// Texts that reach the corners of JSON and number decoding.
const std::vector<std::string> kTokens = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "1e308",
    "-1e308",
    "1e309",
    "NaN",
    "Infinity",
    "-0",
    "4.5",
    "9223372036854775807",
    "-9223372036854775809",
    "18446744073709551616",
    "\"\\u0000\"",
    "\"\\ud800\"",
    "\xff\xfe",
    "\xc3\x28",
    "\"id\"",
    "\"action\"",
    "\"payload\"",
    "\n",
    "[[[[[[[[[[",
    "{\"a\":{\"a\":{\"a\":",
    "\"\\",
    "''",
};

class Mutator {
 public:
  Mutator(std::uint64_t s, std::size_t max_len) : rng_(s), max_len_(max_len) {}

  Bytes mutate(const Bytes& base, const std::vector<Bytes>& pool) {
    Bytes out = base;
    const int steps = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < steps; ++i) step(out, pool);
    if (out.size() > max_len_) out.resize(max_len_);
    return out;
  }

 private:
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  void step(Bytes& b, const std::vector<Bytes>& pool) {
    switch (pick(7)) {
      case 0:  // flip a bit
        if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:  // set a byte
        if (!b.empty()) b[pick(b.size())] = static_cast<std::uint8_t>(pick(256));
        break;
      case 2: {  // remove a run
        if (b.empty()) break;
        std::size_t at = pick(b.size());
        std::size_t n = std::min(b.size() - at, 1 + pick(16));
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 3: {  // insert a token
        const std::string& t = kTokens[pick(kTokens.size())];
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), t.begin(), t.end());
        break;
      }
      case 4: {  // copy a run within the input
        if (b.empty()) break;
        std::size_t from = pick(b.size());
        std::size_t n = std::min(b.size() - from, 1 + pick(32));
        Bytes run(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), run.begin(), run.end());
        break;
      }
      case 5: {  // splice with another seed
        if (pool.empty()) break;
        const Bytes& other = pool[pick(pool.size())];
        std::size_t keep = pick(b.size() + 1);
        b.resize(keep);
        std::size_t from = pick(other.size() + 1);
        b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      default:  // cut the end
        if (!b.empty()) b.resize(pick(b.size()));
        break;
    }
  }

  std::mt19937_64 rng_;
  std::size_t max_len_;
};

bool flag(std::string_view arg, std::string_view name, std::uint64_t& out) {
  if (!arg.starts_with(name)) return false;
  out = std::stoull(std::string(arg.substr(name.size())));
  return true;
}

}  // namespace

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) { return 0; }
// The sanitizers' runtime defines it; without one it is null.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

int main(int argc, char** argv) {
  target_name = fs::path(argv[0]).filename().string();
  std::uint64_t seconds = 60;
  std::uint64_t runs = 0;  // 0: until the time is up
  std::uint64_t max_len = 4096;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (flag(a, "--seconds=", seconds) || flag(a, "--runs=", runs) || flag(a, "--seed=", seed) ||
        flag(a, "--max-len=", max_len)) {
      continue;
    }
    inputs.emplace_back(a);
  }
  LLVMFuzzerInitialize(&argc, &argv);
  if (&__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(&keep_current_input);
  std::signal(SIGABRT, &on_abort_signal);

  std::vector<Bytes> pool;
  for (const auto& in : inputs) {
    // A corpus that is not there would run nothing and pass.
    if (!fs::exists(in)) {
      std::fprintf(stderr, "%s: no such corpus or input: %s\n", target_name.c_str(), in.c_str());
      return 2;
    }
    if (fs::is_directory(in)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(in)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& f : files) pool.push_back(read_all(f));
    } else {
      // One file: that input alone, as when a crash is repeated.
      Bytes one = read_all(in);
      run_one(one);
      std::fprintf(stderr, "%s: ran %s\n", target_name.c_str(), in.c_str());
      return 0;
    }
  }
  for (const auto& s : pool) {
    ++run_no;
    run_one(s);
  }
  if (pool.empty()) pool.emplace_back();

  Mutator mutator(seed, max_len);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::uint64_t mutated = 0;
  while (runs == 0 ? std::chrono::steady_clock::now() < until : mutated < runs) {
    Bytes input = mutator.mutate(pool[mutated % pool.size()], pool);
    ++run_no;
    ++mutated;
    run_one(input);
  }
  std::fprintf(stderr, "%s: seed %llu, %llu seeds and %llu mutated inputs run, no failure\n", target_name.c_str(),
               static_cast<unsigned long long>(seed), static_cast<unsigned long long>(pool.size()),
               static_cast<unsigned long long>(mutated));
  return 0;
}
