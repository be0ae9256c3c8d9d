#pragma once
// The entry point every fuzz target defines, in libFuzzer's form, so that a
// target runs under libFuzzer as it is and under the seeded driver of
// driver.cpp where the compiler has no coverage-guided fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional: called once before the first input (libFuzzer's hook as well).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace orlu::fuzz {

// Stops the run when a property that must hold for every input does not:
// the driver (or libFuzzer) keeps the input that did it.
[[noreturn]] inline void violated(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define ORLU_FUZZ_CHECK(cond)                                   \
  do {                                                          \
    if (!(cond)) ::orlu::fuzz::violated(#cond " at " __FILE__); \
  } while (false)

}  // namespace orlu::fuzz
