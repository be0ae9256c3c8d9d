#pragma once
// Each answer record of src/app, named below it.
StockAnswer a;
PageAnswer b;
Answer c;
CountAnswer e;
#include "app/answers.h"
