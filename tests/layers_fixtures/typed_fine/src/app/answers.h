#pragma once
// An answer record, and a record that only holds one.
#include <string>

struct StockAnswer {
  bool success = false;
  std::string message;
};

struct StockPage {
  struct Line {
    bool success = false;
  };
  Line line;
};
