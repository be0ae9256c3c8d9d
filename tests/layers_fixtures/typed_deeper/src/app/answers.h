/*
 * Defines the one answer record of src/app, which core/app/stock.h names from below.
 */
#pragma once

struct StockAnswer {
  bool success = false;
};
