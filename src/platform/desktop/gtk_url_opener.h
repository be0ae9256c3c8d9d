#pragma once
// Hands http and https addresses to the system's default browser.
#include <string>

#include "platform/shell.h"

namespace orlu::platform::desktop {

class GtkUrlOpener final : public UrlOpener {
 public:
  // Callable from any thread.
  Status open(const std::string& url) override;
};

}  // namespace orlu::platform::desktop
