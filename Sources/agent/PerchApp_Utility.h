#pragma once

#include "Bundle.h"
#include "PerchDataSource.h"
#include "Value.h"

#include <QString>

#include <cstdint>
#include <optional>

// Class-level helpers of the agent; never instantiated. Its only state is two cached values: the
// data source's function and the system version.
class PerchApp_Utility {
public:
    PerchApp_Utility() = delete;

    // The data source's button-status function.
    using ButtonStatusFunction = GetZBButtonStatusFunc;

    // --- Single-instance test ---
    // True when another copy of the agent, or of the main application, runs from another place.
    static bool isAppLaunched();

    // --- Device bridge ---
    // The folder the data sources are looked up in: "/Library/Image Capture/TWAIN Data Sources/",
    // or the folder that PERCH_DATA_SOURCES_DIR names.
    static QString dataSourcesFolder();
    static ButtonStatusFunction dsBtnFunctionCheck();
    static std::int32_t dsButtonStatusCheck(std::uint32_t* btnStatus, std::uint32_t* usbLocIDPtr);

    // --- Main application locator ---
    // The main application's bundle folder, found afresh; an empty string when there is none.
    static QString getMainAppPath();
    static std::optional<perch::Bundle> mainAppBundle();
    // The value under key in the agent's own information dictionary; nullptr when absent.
    static const perch::Value* objectFromInfoDict(const QString& key);
    // The value under key in bundle's information dictionary; nullptr when absent or no bundle.
    static const perch::Value* objectFromInfoDict(const QString& key, const perch::Bundle* bundle);
    // The string under key in the agent's own information dictionary; empty when absent or not a
    // string.
    static QString stringFromInfoDict(const QString& key);

    // The agent's own bundle folder; empty when there is no main bundle.
    static QString ownBundlePath();

    // Forgets the cached function (tests load a fresh data source).
    static void resetForTesting();

private:
    static inline ButtonStatusFunction sDSBtnFunctionCheck = nullptr;
};

// A path's last component without its extension: "PerchScan.app" gives "PerchScan".
QString stringByDeletingPathExtension(const QString& path);
