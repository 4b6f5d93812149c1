#pragma once

#include "platform/core/Bundle.h"
#include "platform/core/Value.h"

#include <QString>

#include <optional>

namespace perch::agent {

// The agent's own bundle and what is found from it: its information dictionary, the main
// application's bundle that holds it, and the main application's preferences file. Nothing is
// kept but the agent's bundle: every answer about the main application is found afresh.
class MainAppLocator {
public:
    // own is the agent's bundle; nullopt when the agent lies in none.
    explicit MainAppLocator(std::optional<Bundle> own);
    // The locator of the running program's own bundle.
    static MainAppLocator forRunningProgram();

    // The agent's bundle; nullptr when there is none.
    const Bundle* ownBundle() const { return mOwn ? &*mOwn : nullptr; }
    // The agent's own bundle folder; empty when there is no bundle.
    QString ownBundlePath() const;
    // The value under key in the agent's own information dictionary; nullptr when absent.
    const Value* objectFromInfoDict(const QString& key) const;
    // The string under key in the agent's own information dictionary; empty when absent or not a
    // string.
    QString stringFromInfoDict(const QString& key) const;

    // The main application's bundle folder: the nearest enclosing .app folder whose program is
    // named as the agent's QMMainAppName without its extension; an empty string when there is
    // none.
    QString getMainAppPath() const;
    std::optional<Bundle> mainAppBundle() const;
    // The main application's value under key, localized first, when it is a string; nullopt when
    // there is no main application or no such string.
    std::optional<QString> mainAppString(const QString& key) const;

    // The main application's preferences file: "~/Library/Preferences/<identifier>.plist", or,
    // from system 10.8 on, "~/Library/Preferences/<identifier>" when both files exist. Empty when
    // there is no main application, or its bundle identifier is missing, empty or holds a "/".
    QString getPlistPath() const;

private:
    std::optional<Bundle> mOwn;
};

} // namespace perch::agent
