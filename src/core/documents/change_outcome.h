#pragma once
// What a committed change of a record reports besides the record itself: the
// warnings of the follow-ups its events ran (document_events.h), each behind
// "；", "" when there are none; the interface's answer puts them behind the
// change's own message.
#include <string>

namespace orlu::core {

// A record as its save left it; `added` when the save created it.
template <class Row>
struct Saved {
  Row row;
  bool added = false;
  std::string warnings;
};

// An approval, unapproval or deletion that has committed.
struct Committed {
  std::string warnings;
};

}  // namespace orlu::core
