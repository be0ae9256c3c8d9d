#pragma once
// A folder named app below src/app's own layer is searched like any other.
StockAnswer stock_answer();
