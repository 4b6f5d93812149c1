#pragma once

#include "platform/core/Bundle.h"
#include "platform/core/Value.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace perch::test {

// A tree of real bundles in a temporary folder: main applications, the agent inside one of them,
// data sources. Programs are hard links to (or copies of) the built ones, so /proc shows each at
// its place in this tree.
class BundleTree {
public:
    BundleTree();

    const QString& root() const { return mRootPath; }

    // A bundle folder at relativePath with Contents/Info.plist holding info (none when nullopt),
    // Contents/MacOS/<CFBundleExecutable> linked to program when program is given, and the files
    // of resourcesFrom (a Resources folder) under Contents/Resources. Answers the bundle's path.
    QString makeBundle(const QString& relativePath, const std::optional<Value>& info,
                       const QString& program = {}, const QString& resourcesFrom = {});

    // The contract fixture as the main application, with the build's Info.plist, program and
    // resources (Tests/fixtures/contract-app).
    QString makeMainApp(const QString& relativePath);
    // Makes the main application at bundlePath one that never speaks to the agent: its program
    // becomes a script that logs "started pid=N" to PERCH_SCAN_LOG, then ends at once or stays
    // until told to quit.
    static void silenceMainApp(const QString& bundlePath, bool endsAtOnce);
    // The agent, with the build's Info.plist (overrides replace or, with a Null value, remove
    // keys), program and resources.
    QString makeAgent(const QString& relativePath, const Dictionary& overrides = {});

    // The usual layout: Applications/PerchScan.app holding the agent at
    // Contents/Library/LoginItems/PerchAgent.app. Answers the agent's path.
    QString makeStandardLayout();
    QString mainAppPath() const {
        return mRootPath + QStringLiteral("/Applications/PerchScan.app");
    }

    // The bundle at path, as the agent's helpers are given it; nullopt when there is no folder.
    static std::optional<Bundle> bundleAt(const QString& path);

    BundleTree(const BundleTree&) = delete;
    BundleTree& operator=(const BundleTree&) = delete;

    // The Info.plist of a built bundle, read as a dictionary.
    static Value builtInfo(const QString& bundlePath);

private:
    QTemporaryDir mDir;
    QString mRootPath;
};

// The text under key in the built agent's string table, as its menus, panel and alerts show it.
QString builtAgentText(const QString& key);

// Writes value as an XML property list to path; false on failure.
bool writePlist(const QString& path, const Value& value);

} // namespace perch::test
