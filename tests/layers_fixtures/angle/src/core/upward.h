#pragma once
// Reaches up to the binding layer through the include path.
#include <app/app.h>
