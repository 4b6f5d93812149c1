#pragma once

#include "PerchDataSource.h"
#include "platform/core/Bundle.h"
#include "platform/core/Value.h"
#include "platform/system/ProcessManager.h"

#include <QString>

#include <cstdint>
#include <optional>

class QObject;
class QWidget;

// The agent's helpers, made for the agent's own bundle: the single-instance test, the device
// bridge, the main application locator and the settings file's location answer for that bundle.
// An object keeps the data source's function once found (or why it is missing); the system
// version is kept for the process. Helpers that need no bundle are class-level.
class PerchApp_Utility {
public:
    // own is the agent's bundle; nullopt when the agent lies in none.
    explicit PerchApp_Utility(std::optional<perch::Bundle> own);
    // The helpers of the running program's own bundle.
    static PerchApp_Utility forRunningProgram();

    PerchApp_Utility(const PerchApp_Utility&) = delete;
    PerchApp_Utility& operator=(const PerchApp_Utility&) = delete;

    // The agent's bundle; nullptr when there is none.
    const perch::Bundle* ownBundle() const { return mOwn ? &*mOwn : nullptr; }

    // The data source's button-status function.
    using ButtonStatusFunction = GetZBButtonStatusFunc;

    // --- Single-instance test ---
    // True when another copy of the agent, or of the main application, runs from another place:
    // among the system's processes, or those of the table given.
    bool isAppLaunched() const;
    bool isAppLaunched(const perch::ProcessManager::Table& processes) const;

    // --- Device bridge ---
    // The folder the data sources are looked up in, with a trailing "/", the first of: the one
    // that the environment variable PERCH_DATA_SOURCES_DIR names; the one that the agent's
    // Info.plist key PerchDataSourcesFolder names, absolute or relative to the main application's
    // bundle (a relative one counts only while the main application's bundle is found); the one
    // chosen at build time (PERCH_DATA_SOURCES_FOLDER, by default
    // "/Library/Image Capture/TWAIN Data Sources/").
    QString dataSourcesFolder() const;
    // The data source's function: loaded at the first call that finds it, then kept; every call
    // before that looks again.
    ButtonStatusFunction dsBtnFunctionCheck();
    std::int32_t dsButtonStatusCheck(std::uint32_t* btnStatus, std::uint32_t* usbLocIDPtr);
    // Why the data source's function was not found at the last try; empty once it is loaded, and
    // before the first try.
    const QString& dataSourceProblem() const { return mDataSourceProblem; }
    // True once the data source's function has been found; tries nothing.
    bool dataSourceLoaded() const { return mDSBtnFunctionCheck != nullptr; }

    // --- Main application locator ---
    // The main application's bundle folder, found afresh; an empty string when there is none.
    QString getMainAppPath() const;
    std::optional<perch::Bundle> mainAppBundle() const;
    // The value under key in the agent's own information dictionary; nullptr when absent.
    const perch::Value* objectFromInfoDict(const QString& key) const;
    // The value under key in bundle's information dictionary; nullptr when absent or no bundle.
    static const perch::Value* objectFromInfoDict(const QString& key, const perch::Bundle* bundle);
    // The string under key in the agent's own information dictionary; empty when absent or not a
    // string.
    QString stringFromInfoDict(const QString& key) const;

    // The main application's value under key, localized first, when it is a string; the bundle
    // is looked up afresh. nullopt when there is no main application or no such string.
    std::optional<QString> mainAppString(const QString& key) const;

    // The agent's own bundle folder; empty when there is no bundle.
    QString ownBundlePath() const;

    // --- Settings file ---
    // The main application's preferences file: "~/Library/Preferences/<identifier>.plist", or,
    // from system 10.8 on, "~/Library/Preferences/<identifier>" when both files exist. Empty when
    // there is no main application, or its bundle identifier is missing, empty or holds a "/".
    QString getPlistPath() const;
    // The system version in the 'sysv' encoding, asked once and then kept; 0 when it cannot be
    // read, and then it is asked again at the next call.
    static std::int32_t currentOSVersion();
    // The settings record's decoding is the menu's (settings/SettingsRecord.h: decodeDataToDict).

    // --- Version panel ---
    // The dynamic property that carries a view's tag.
    static constexpr const char* kTagProperty = "tag";
    // The view with tag: container itself when it carries the tag, else its nearest descendant
    // view that does (the shallowest; of two at the same depth, the first child). nullptr when
    // there is none, container is nullptr or container is not a view.
    static QWidget* itemInViewFromTag(QObject* container, std::int32_t tag);

    // The menu items' icons (fileIcnImage, defaultOSFolderIcnImage, defaultMailAppPath) are the
    // menu's own: menu/ItemIcons.h.

private:
    void noteDataSourceProblem(const QString& problem);

    std::optional<perch::Bundle> mOwn;
    ButtonStatusFunction mDSBtnFunctionCheck = nullptr;
    QString mDataSourceProblem;
};

// A path's last component without its extension: "PerchScan.app" gives "PerchScan".
QString stringByDeletingPathExtension(const QString& path);
