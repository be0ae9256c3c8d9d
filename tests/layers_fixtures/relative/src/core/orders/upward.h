#pragma once
// Reaches up to the binding layer by a relative path.
#include "../../app/app.h"
