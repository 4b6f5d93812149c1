#pragma once

#include "platform/appleevents/AppleEvent.h"

#include <QString>

// An event as one line of text: "CLASS/ID" and then each parameter as KEY:TYPE:VALUE, in their
// order, e.g. "thZB/Cnct Parm:shor:-1 PmSt:long:1 PmLa:long:1". VALUE is the decimal integer of
// a 'shor' of 2 bytes or a 'long' of 4 bytes, and "hex:" and the bytes for anything else, as
// `perchctl send` takes them.
QString eventText(const perch::AppleEvent& event);
