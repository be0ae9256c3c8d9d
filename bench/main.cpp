// The benchmark program: runs every registered workload (or those whose name
// contains --filter) and prints one table of medians, spreads and ratios.
//
//   orlu-bench [--root DIR] [--filter TEXT] [--runs N]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench.h"
#include "env.h"

namespace orlu::bench {

namespace {

// Thrown by fail_workload; as a std::runtime_error it reaches the run loop's std::exception
// handler, which marks the row failed and goes on to the next workload.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Stats {
  double median = 0, low = 0, high = 0;
};

// Takes the samples by value so sorting leaves the caller's vector alone, then interpolates
// between sorted neighbours: for {1, 2, 3, 4} and q = 0.25, pos = 0.75, i = 0, giving 1 × 0.25 + 2
// × 0.75 = 1.75.
double quantile(std::vector<double> v, double q) {
  std::ranges::sort(v);
  const double pos = q * static_cast<double>(v.size() - 1);
  const auto i = static_cast<std::size_t>(pos);
  const double frac = pos - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] * (1 - frac) + v[i + 1] * frac : v[i];
}

Stats stats(const std::vector<double>& v) {
  // quantile needs at least one sample, so an empty list gives all zeros.
  if (v.empty()) return {};
  return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

std::string figure(double v) {
  if (v == 0) return "0";
  const double a = std::fabs(v);
  if (a >= 100) return fmt::format("{:.0f}", v);
  if (a >= 10) return fmt::format("{:.1f}", v);
  if (a >= 1) return fmt::format("{:.2f}", v);
  return fmt::format("{:.3f}", v);
}

std::string cell(const Stats& s, const std::string& unit) {
  return fmt::format("{} {} ({}–{})", figure(s.median), unit, figure(s.low), figure(s.high));
}

struct Row {
  std::string name, program, baseline, ratio, note;
};

}  // namespace

// A function-local static is built on first use, so workloads can register from any file whatever
// the order of static initialization.
std::vector<Workload>& registry() {
  static std::vector<Workload> list;
  return list;
}

void fail_workload(const std::string& why) { throw Failure(why); }

int run_main(int argc, char** argv) {
  std::string root = "bench-data";
  std::string filter;
  int runs_override = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (a == "--filter" && i + 1 < argc) {
      filter = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      // A non-numeric value reads as 0, which, like any value under 1, leaves each workload's own
      // run count in place.
      runs_override = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: orlu-bench [--root DIR] [--filter TEXT] [--runs N]\n");
      return 2;
    }
  }
  // A copy, so the registry keeps its order; the stable sort keeps registration order among
  // workloads of equal order.
  auto workloads = registry();
  std::ranges::stable_sort(workloads, {}, &Workload::order);

  Env env(fs::absolute(root), ORLU_BENCH_SERVE, ORLU_BENCH_BARE_SERVE, ORLU_BENCH_SOURCE_DIR);
  std::vector<Row> rows;
  for (auto& w : workloads) {
    if (!filter.empty() && w.name.find(filter) == std::string::npos) continue;
    std::fprintf(stderr, "bench: %s\n", w.name.c_str());
    Row row{w.name, "", "", "", ""};
    try {
      Sides sides = w.setup(env);
      // The override can only lower the count: --runs 50 against a workload's 9 still runs 9.
      const int runs = runs_override > 0 ? std::min(runs_override, w.runs) : w.runs;
      std::vector<double> program, baseline;
      for (int i = 0; i < w.warmup + runs; ++i) {
        // Interleaved, each side first every other round.
        const bool program_first = i % 2 == 0;
        double a = 0, b = 0;
        if (program_first) {
          a = sides.program();
          if (sides.baseline) b = sides.baseline();
        } else {
          if (sides.baseline) b = sides.baseline();
          a = sides.program();
        }
        if (i < w.warmup) continue;
        program.push_back(a);
        if (sides.baseline) baseline.push_back(b);
      }
      // The clean-up runs only when every round succeeded; after a throw the catch below closes
      // the book instead.
      if (sides.done) sides.done();
      const Stats p = stats(program);
      row.program = cell(p, w.unit);
      if (!baseline.empty()) {
        const Stats b = stats(baseline);
        row.baseline = cell(b, w.unit) + ": " + w.baseline;
        // Program median over baseline median: 3.0 against 1.5 gives "2.00"; a zero baseline
        // median gives a dash.
        row.ratio = b.median > 0 ? fmt::format("{:.2f}", p.median / b.median) : "–";
      } else {
        row.baseline = w.baseline;
        row.ratio = "–";
      }
      if (sides.note) row.note = sides.note();
    } catch (const std::exception& e) {
      row.program = "failed";
      row.note = e.what();
      // Closes any book a failed workload left open, so the next workload starts from a closed
      // book.
      env.close();
    }
    rows.push_back(row);
  }

  std::printf("\n| work | program, median (25th–75th percentile) | baseline | ratio | note |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const auto& r : rows) {
    std::printf("| %s | %s | %s | %s | %s |\n", r.name.c_str(), r.program.c_str(), r.baseline.c_str(), r.ratio.c_str(),
                r.note.c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace orlu::bench

int main(int argc, char** argv) {
  try {
    return orlu::bench::run_main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 1;
  }
}
