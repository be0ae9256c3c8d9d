#pragma once
// The test processes (and their children, the same program) hash book
// passwords and derive sealing keys at the lowest costs, which no test but
// those of the costs themselves tells apart.

namespace orlu::testing {

// Puts the program's own costs back while it lives: for the tests of the
// costs, and for books that orlu-psi-serve seals or opens as well.
class ProgramPasswordCosts {
 public:
  ProgramPasswordCosts();
  ~ProgramPasswordCosts();
  ProgramPasswordCosts(const ProgramPasswordCosts&) = delete;
  ProgramPasswordCosts& operator=(const ProgramPasswordCosts&) = delete;
};

}  // namespace orlu::testing
