#include "platform/system/SystemVersion.h"

namespace perch {
namespace {
std::optional<std::int32_t> gVersion = SystemVersion::kModern;
constexpr std::int32_t kGestaltUnknownErr = -5550;
} // namespace

std::int32_t SystemVersion::gestalt(std::int32_t& version) {
    if (!gVersion)
        return kGestaltUnknownErr;
    version = *gVersion;
    return 0;
}

void SystemVersion::setForTesting(std::optional<std::int32_t> version) { gVersion = version; }

void SystemVersion::restoreForTesting() { gVersion = kModern; }

} // namespace perch
