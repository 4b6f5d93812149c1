// The main application's address.
#include "PerchAppCntlr.h"

#include "PerchApp_Utility.h"

// The bundle is asked for again at each call; without it or its identifier there is no address.
std::optional<perch::AEDesc> PerchAppCntlr::getTargetDescriptor() {
    const auto bundle = PerchApp_Utility::mainAppBundle();
    if (!bundle)
        return std::nullopt;
    const auto identifier = bundle->bundleIdentifier();
    if (!identifier)
        return std::nullopt;
    // The identifier's characters are copied without a terminating zero.
    return perch::AEDesc{perch::ae::kTypeBundleID,
                         perch::Bytes(identifier->begin(), identifier->end())};
}
