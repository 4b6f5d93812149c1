// Which SANE option names are buttons, and the button status each reports.
#include "SaneButtons.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    std::string name;
    std::uint32_t status;
};

void PrintTo(const NameCase& nameCase, std::ostream* os) { *os << '"' << nameCase.name << '"'; }

class SaneButtonNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaneButtonNameTest, MapsTheNameToItsStatus) {
    EXPECT_EQ(perch::sane::buttonStatusForOption(GetParam().name), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaneButtonNameTest,
    ::testing::Values(
        NameCase{"scan", 1}, NameCase{"copy", 2}, NameCase{"email", 3}, NameCase{"file", 4},
        NameCase{"pdf", 5}, NameCase{"ocr", 6}, NameCase{"fax", 7}, NameCase{"start", 8},
        NameCase{"extra", 9},
        // The "button" word before or after, with any separator or none; any case.
        NameCase{"button-scan", 1}, NameCase{"button_email", 3}, NameCase{"button copy", 2},
        NameCase{"buttonfile", 4}, NameCase{"scan-button", 1}, NameCase{"Scan", 1},
        NameCase{"BUTTON-PDF", 5},
        // Numbered buttons.
        NameCase{"button-0", 100}, NameCase{"button-1", 101}, NameCase{"button 4", 104},
        NameCase{"button_12", 112}, NameCase{"button99", 199}, NameCase{"Button-3", 103},
        // Not buttons: other sensors, settings, numbers out of range or without the word.
        NameCase{"", 0}, NameCase{"button", 0}, NameCase{"button-", 0}, NameCase{"button-100", 0},
        NameCase{"button--1", 0}, NameCase{"button-1x", 0}, NameCase{"1", 0},
        NameCase{"page-loaded", 0}, NameCase{"cover-open", 0}, NameCase{"scan-source", 0},
        NameCase{"scanner", 0}, NameCase{"power", 0}, NameCase{"button-power", 0},
        NameCase{"button-button-scan", 0}, NameCase{"-scan", 0},
        NameCase{std::string("scan\0", 5), 0}, NameCase{std::string(1000, 'b'), 0}));

} // namespace
