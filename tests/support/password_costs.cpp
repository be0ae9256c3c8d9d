#include "support/password_costs.h"

#include "books/book_password.h"
#include "books/sealed_file.h"

namespace orlu::testing {

namespace {

constexpr int kTestBcryptCost = 4;  // the lowest bcrypt takes
constexpr int kTestKeyIterations = 1000;

void use_test_costs() {
  books::set_bcrypt_cost_for_tests(kTestBcryptCost);
  books::set_key_iterations_for_tests(kTestKeyIterations);
}

// Before any test runs, in every process of the test program.
const bool test_costs_in_use = (use_test_costs(), true);

}  // namespace

ProgramPasswordCosts::ProgramPasswordCosts() {
  (void)test_costs_in_use;
  books::set_bcrypt_cost_for_tests(books::kBcryptCost);
  books::set_key_iterations_for_tests(books::kKeyIterations);
}

ProgramPasswordCosts::~ProgramPasswordCosts() { use_test_costs(); }

}  // namespace orlu::testing
