#pragma once

#include <cstdint>
#include <string_view>

// Which SANE options are scanner buttons, and the button status each reports while pressed.
namespace perch::sane {

// The button status that the option named name reports while pressed, or 0 when the name is not
// one of a button. Case does not matter, and a "button" word before or after the name, joined by
// '-', '_', ' ' or nothing, is dropped ("button-scan", "scan_button" and "scan" are the same):
//
//   scan 1, copy 2, email 3, file 4, pdf 5, ocr 6, fax 7, start 8, extra 9
//   numbered buttons "button-N" (N from 0 to 99): 100 + N
std::uint32_t buttonStatusForOption(std::string_view name);

} // namespace perch::sane
