#pragma once
// Same folder, a lower folder and system headers: all allowed.
#include <string>

#include "../../base/clock.h"
#include "./lines.h"
#include "base/clock.h"
#include "lines.h"
