#pragma once

#include "platform/core/FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace perch::menu {

// Watches the main application's preferences file for changes: written in place, replaced by
// a rename, made or removed. The path is asked for afresh at each look, since it depends on
// the main application found. A change is reported once things have been quiet for a moment, and
// only when the file is not as it was when last read (its device, inode, size and time of change).
class PreferencesWatcher : public QObject {
    Q_OBJECT

public:
    explicit PreferencesWatcher(std::function<QString()> path, QObject* parent = nullptr);

    // Called on a change; answers false when it cannot take it now, and is asked again shortly.
    void setOnChange(std::function<bool()> handler) { mOnChange = std::move(handler); }
    // The file as it stands now is what the owner reads: a change is one from here on.
    void noteRead();

private:
    // The file's identity now; nullopt when there is none.
    static std::optional<FileIdentity> identityOf(const QString& path);

    void watch();
    void settle();

    std::function<QString()> mPath;
    std::function<bool()> mOnChange;
    QFileSystemWatcher mWatcher;
    QTimer mQuiet;
    std::optional<FileIdentity> mRead;
};

} // namespace perch::menu
