#pragma once

#include "platform/core/Bundle.h"
#include "platform/core/Value.h"

#include <QString>

#include <cstdint>

// The agent's helpers that need no bundle of their own: class-level operations only. What is
// found from the agent's bundle has a part of its own each: the main application's locator
// (MainAppLocator), the device bridge (DataSourceBridge) and the single-instance test
// (SingleInstanceCheck); the version panel's views are found by tag in panel/ViewTag.h.
class PerchApp_Utility {
public:
    PerchApp_Utility() = delete;

    // The value under key in bundle's information dictionary, localized first; nullptr when the
    // key is empty, there is no bundle or the key is absent.
    static const perch::Value* objectFromInfoDict(const QString& key, const perch::Bundle* bundle);
    // The system version in the 'sysv' encoding, asked once and then kept; 0 when it cannot be
    // read, and then it is asked again at the next call.
    static std::int32_t currentOSVersion();
};

// A path's last component without its extension: "PerchScan.app" gives "PerchScan".
QString stringByDeletingPathExtension(const QString& path);
