#pragma once

#include <string_view>

namespace perch::sane {

// Writes "perch.sane: MESSAGE" (or "perch.sane: MESSAGE: DETAIL") as one line to standard error,
// which the desktop session keeps in its log (the user's journal, or ~/.xsession-errors). Makes
// no copy, so that it can say why something failed even when memory ran out.
void logLine(std::string_view message, std::string_view detail = {});

} // namespace perch::sane
