#pragma once
// The membership's figures the core reads (the names of the members its
// sales orders name, the activity its reports show), read from the
// membership's own tables.
#include "core/members/member_figures.h"

namespace orlu::pos {

// Names: the stored names ('' for none) of the members that exist, a failed
// read failing. Activity: members created, stored value recharged and spent,
// points earned and used, each by the day of its creation within the range;
// a figure whose read fails stays 0.
core::MemberFigures member_figures();

}  // namespace orlu::pos
