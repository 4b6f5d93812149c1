#pragma once

#include "PerchDataSource.h"
#include "platform/core/Bundle.h"
#include "platform/core/Value.h"
#include "platform/system/ProcessManager.h"

#include <QIcon>
#include <QString>

#include <cstdint>
#include <optional>

class QObject;
class QWidget;

// Class-level helpers of the agent; never instantiated. Its only state is cached: the data
// source's function (or why it is missing) and the system version.
class PerchApp_Utility {
public:
    PerchApp_Utility() = delete;

    // The data source's button-status function.
    using ButtonStatusFunction = GetZBButtonStatusFunc;

    // --- Single-instance test ---
    // True when another copy of the agent, or of the main application, runs from another place:
    // among the system's processes, or those of the table given.
    static bool isAppLaunched();
    static bool isAppLaunched(const perch::ProcessManager::Table& processes);

    // --- Device bridge ---
    // The folder the data sources are looked up in, with a trailing "/", the first of: the one
    // that the environment variable PERCH_DATA_SOURCES_DIR names; the one that the agent's
    // Info.plist key PerchDataSourcesFolder names, absolute or relative to the main application's
    // bundle (a relative one counts only while the main application's bundle is found); the one
    // chosen at build time (PERCH_DATA_SOURCES_FOLDER, by default
    // "/Library/Image Capture/TWAIN Data Sources/").
    static QString dataSourcesFolder();
    static ButtonStatusFunction dsBtnFunctionCheck();
    static std::int32_t dsButtonStatusCheck(std::uint32_t* btnStatus, std::uint32_t* usbLocIDPtr);
    // Why the data source's function was not found at the last try; empty once it is loaded, and
    // before the first try.
    static const QString& dataSourceProblem() { return sDataSourceProblem; }
    // True once the data source's function has been found; tries nothing.
    static bool dataSourceLoaded() { return sDSBtnFunctionCheck != nullptr; }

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

    // The main application's value under key, localized first, when it is a string; the bundle
    // is looked up afresh. nullopt when there is no main application or no such string.
    static std::optional<QString> mainAppString(const QString& key);

    // The agent's own bundle folder; empty when there is no main bundle.
    static QString ownBundlePath();

    // --- Settings file ---
    // The main application's preferences file: "~/Library/Preferences/<identifier>.plist", or,
    // from system 10.8 on, "~/Library/Preferences/<identifier>" when both files exist. Empty when
    // there is no main application, or its bundle identifier is missing, empty or holds a "/".
    static QString getPlistPath();
    // The system version in the 'sysv' encoding, asked once and then kept; 0 when it cannot be
    // read, and then it is asked again at the next call.
    static std::int32_t currentOSVersion();
    // The settings record archived in data: the dictionary decoded from it; nullopt when data is
    // nullptr, does not decode, or decodes to anything other than a dictionary.
    static std::optional<perch::Value> decodeDataToDict(const perch::Bytes* data);

    // --- Version panel ---
    // The dynamic property that carries a view's tag.
    static constexpr const char* kTagProperty = "tag";
    // The view with tag: container itself when it carries the tag, else its nearest descendant
    // view that does (the shallowest; of two at the same depth, the first child). nullptr when
    // there is none, container is nullptr or container is not a view.
    static QWidget* itemInViewFromTag(QObject* container, std::int32_t tag);

    // --- Menu item icons ---
    // The workspace's icon for what lies at path; a null icon when path is empty, nothing exists
    // there or it has no icon.
    static QIcon fileIcnImage(const QString& path);
    // The workspace's icon for a folder; null when the desktop has none.
    static QIcon defaultOSFolderIcnImage();
    // The path of the default mail application (the handler of "mailto:"); empty when none.
    static QString defaultMailAppPath();
    // The path of the application that the agent's Info.plist key PerchPhotoApplication names;
    // empty when the key is absent or empty or no such application is installed.
    static QString photoApplicationPath();

    // Forgets the cached function and the reason it was missing (tests load a fresh data source).
    static void resetForTesting();

private:
    static void noteDataSourceProblem(const QString& problem);

    static inline ButtonStatusFunction sDSBtnFunctionCheck = nullptr;
    static inline QString sDataSourceProblem;
};

// A path's last component without its extension: "PerchScan.app" gives "PerchScan".
QString stringByDeletingPathExtension(const QString& path);
