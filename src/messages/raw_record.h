#pragma once

#include "parsing/message_to_parse.h"

namespace korvis {

// One candidate message handed from the database scan to the parser, as the parser takes it:
// a load's million of them then go on from the scan's list, not copied into another.
using RawRecord = MessageToParse;

} // namespace korvis
