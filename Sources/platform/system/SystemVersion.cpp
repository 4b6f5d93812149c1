/*
 * Reports the fixed kModern version with status 0 on every call.
 */
#include "platform/system/SystemVersion.h"

namespace perch {

std::int32_t SystemVersion::gestalt(std::int32_t& version) {
    version = kModern;
    return 0;
}

} // namespace perch
