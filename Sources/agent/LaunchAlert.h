#pragma once

#include <cstdint>

namespace perch::agent {

class MainAppLocator;

// The one failure shown to the user: the critical alert that the main application cannot be
// started, titled "Error", with "Err_Message" naming it (QMMainAppName without its extension)
// and an "OK" button, in the agent's own texts. Modal: no timer tick acts while it is up.
// Answers 1 when OK closed it, 0 when it closed otherwise, -2 when no alert can be shown (no
// widgets application).
std::int32_t showAlert(const MainAppLocator& locator);

} // namespace perch::agent
