#pragma once
#include "app/answers.h"

// src/app itself names its answer records.
StockAnswer stock_answer() { return {true, "库存"}; }
