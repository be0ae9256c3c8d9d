#pragma once
// The business report of a digital shop: for a period, its completed
// assemblies, the serial numbers by state, the money exchanged with each peer
// shop, the repairs taken in and the after-sales orders.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "db/database.h"
#include "industry/action_params.h"
#include "industry/digital/params.h"

namespace orlu::industry::digital {

struct AssemblyFigures {
  std::int64_t count = 0;
  double cost = 0;
  double sale = 0;
  double profit = 0;
};
ORLU_JSON_FIELDS(AssemblyFigures, count, cost, sale, profit)

struct PeerFigures {
  std::string peer_name;
  double out_amount = 0;
  double in_amount = 0;
  double balance = 0;
  std::int64_t count = 0;
};
ORLU_JSON_FIELDS(PeerFigures, peer_name, out_amount, in_amount, balance, count)

struct RepairFigures {
  std::int64_t count = 0;
  std::int64_t done = 0;
  double fee = 0;
};
ORLU_JSON_FIELDS(RepairFigures, count, done, fee)

struct AftersalesFigures {
  std::int64_t exchange = 0;
  std::int64_t trade_in = 0;
};
ORLU_JSON_FIELDS(AftersalesFigures, exchange, trade_in)

struct DigitalReport {
  std::string period_start;
  std::string period_end;
  AssemblyFigures assembly;
  std::map<std::string, std::int64_t> sn_status;  // count by state, every number of the register
  std::vector<PeerFigures> peer_transfer;
  RepairFigures repair;
  AftersalesFigures aftersales;
};
ORLU_JSON_FIELDS(DigitalReport, period_start, period_end, assembly, sn_status, peer_transfer, repair, aftersales)

struct ReportPeriod {
  std::string period_start;
  std::string period_end;
};
ORLU_ACTION_PARAMS(ReportPeriod, period_start, period_end)

// {period_start, period_end} → the figures of the period (by default the
// first of the current month to today, local dates, both ends included).
// Always succeeds: a figure whose query fails stays at 0 or empty.
Result<DigitalReport> get_digital_report(db::Database& db, const ReportPeriod& p);

}  // namespace orlu::industry::digital
