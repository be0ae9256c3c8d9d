#pragma once
#include "app/answers.h"
// A record of an unnamed namespace after a raw string holding braces.

namespace orlu {

namespace {

constexpr std::string_view kPage = R"html(<script>
  if (x) { y(); '
)html";

struct CountAnswer {
  std::string message;
  bool success = false;
  int count = 0;
};

}  // namespace

}  // namespace orlu
