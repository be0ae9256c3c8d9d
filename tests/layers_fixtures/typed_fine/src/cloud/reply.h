#pragma once
// The cloud's own reply, below src/app: not an answer record of src/app.
#include <string>

struct apiResp {
  bool success = false;
  std::string message;
};
