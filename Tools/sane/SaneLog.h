#pragma once

#include <string_view>

namespace perch::sane {

// Writes "perch.sane: MESSAGE" as one line to standard error, which the desktop session keeps in
// its log (the user's journal, or ~/.xsession-errors).
void logLine(std::string_view message);

} // namespace perch::sane
