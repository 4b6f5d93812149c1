#pragma once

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
    // What tells one state of the file from another; nullopt when there is none.
    struct Identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long changedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    static std::optional<Identity> identityOf(const QString& path);

    void watch();
    void settle();

    std::function<QString()> mPath;
    std::function<bool()> mOnChange;
    QFileSystemWatcher mWatcher;
    QTimer mQuiet;
    std::optional<Identity> mRead;
};

} // namespace perch::menu
