#pragma once
// Answer records in each form the check reads.
#include <string>

namespace orlu {

struct StockAnswer {
  bool success = false;
  std::string message;
};

struct PageAnswer final : Envelope<Page> {
  /* {"unbalanced": { in a comment // */
  static PageAnswer ok() { return {true, "{"}; }
  bool success{};
};

struct Report::Answer {
  bool success;
};

}  // namespace orlu
