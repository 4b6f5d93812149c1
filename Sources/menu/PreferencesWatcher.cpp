#include "menu/PreferencesWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace perch::menu {
namespace {

// How long things stay quiet before a change is taken: a writer's several steps count once.
constexpr int kQuietMs = 100;
// How soon an owner that could not take a change is asked again.
constexpr int kRetryMs = 250;

} // namespace

PreferencesWatcher::PreferencesWatcher(std::function<QString()> path, QObject* parent)
    : QObject(parent), mPath(std::move(path)) {
    mQuiet.setSingleShot(true);
    connect(&mQuiet, &QTimer::timeout, this, &PreferencesWatcher::settle);
    const auto changed = [this] { mQuiet.start(kQuietMs); };
    connect(&mWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&mWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
    watch();
    noteRead();
}

void PreferencesWatcher::noteRead() { mRead = identityOf(mPath()); }

std::optional<FileIdentity> PreferencesWatcher::identityOf(const QString& path) {
    return fileIdentity(QFile::encodeName(path).toStdString());
}

void PreferencesWatcher::watch() {
    const QString path = mPath();
    QStringList wanted;
    if (!path.isEmpty()) {
        // The file itself for writes in place; the nearest folder that exists for a file made,
        // replaced or removed, and for the preferences folder made later.
        if (QFileInfo::exists(path))
            wanted << path;
        QString folder = QFileInfo(path).absolutePath();
        while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
            folder = QFileInfo(folder).absolutePath();
        wanted << folder;
    }
    // Watched afresh each time: a file replaced by a rename is another file under the same name.
    const QStringList watched = mWatcher.files() + mWatcher.directories();
    if (!watched.isEmpty())
        mWatcher.removePaths(watched);
    if (!wanted.isEmpty())
        mWatcher.addPaths(wanted);
}

void PreferencesWatcher::settle() {
    // A rename replaces the watched file: watch the new one.
    watch();
    if (identityOf(mPath()) == mRead)
        return;
    if (mOnChange && !mOnChange())
        mQuiet.start(kRetryMs);
}

} // namespace perch::menu
