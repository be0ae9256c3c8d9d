#pragma once
// The benchmark table: a registry of workloads, each comparing a figure of
// the program with a hand-written baseline measured in the same run.
//
// A workload is one entry:
//
//   ORLU_BENCHMARK({.order = 120, .name = "psiNextOrderNo at 1M",
//                   .baseline = "range on the number index",
//                   .setup = [](Env& env) -> Sides { ... return {program, baseline}; }});
//
// `setup` runs once and answers the two sides; the runner then calls them
// alternately (program, baseline, baseline, program, ...) for `runs` rounds
// after `warmup` rounds and prints the medians with their spread. A side
// answers the figure of one run: by default the milliseconds it took
// (`timed`), or any figure in the workload's `unit` (a p99, megabytes).
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orlu::bench {

class Env;

// One run of one side; answers its figure.
using Run = std::function<double()>;

struct Sides {
  Run program;
  Run baseline;
  std::function<void()> done;         // after the last run (closing a book, stopping a server)
  std::function<std::string()> note;  // shown beside the row after the runs (e.g. "busy errors: 0")
};

struct Workload {
  int order = 0;         // the row's place in the table
  std::string name;      // what the program does
  std::string baseline;  // what the baseline does
  std::string unit = "ms";
  int runs = 15;
  int warmup = 2;
  std::function<Sides(Env&)> setup;
};

std::vector<Workload>& registry();

struct Registration {
  explicit Registration(Workload w) { registry().push_back(std::move(w)); }
};

// A side that times one call of `f` in milliseconds.
template <class F>
Run timed(F f) {
  return [f = std::move(f)]() mutable {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
}

// Fails the workload (the runner prints the reason in its row).
[[noreturn]] void fail_workload(const std::string& why);

}  // namespace orlu::bench

#define ORLU_BENCH_JOIN2(a, b) a##b
#define ORLU_BENCH_JOIN(a, b) ORLU_BENCH_JOIN2(a, b)
#define ORLU_BENCHMARK(...)                                                          \
  static const ::orlu::bench::Registration ORLU_BENCH_JOIN(orlu_bench_registration_, \
                                                           __COUNTER__)(::orlu::bench::Workload __VA_ARGS__)
