#pragma once

#include <PerchDataSource.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace perch::test {

// The test backend "perchtest" (PerchTestBackend.c) made reachable for the real libsane of this
// process and of every process it starts: SANE_CONFIG_DIR names a fresh folder whose dll.conf
// lists the backends, and LD_LIBRARY_PATH leads to the folder that holds the backend.
class SaneTestBackend {
public:
    SaneTestBackend();
    SaneTestBackend(const SaneTestBackend&) = delete;
    SaneTestBackend& operator=(const SaneTestBackend&) = delete;

    // The backends that libsane loads at its next start, by name ("perchtest", "test").
    void setBackends(const QStringList& backends);
    // Replaces perchtest.conf in one step: the devices, their options and their state.
    void setDevices(const QByteArray& text);
    // Writes another backend's configuration file in the folder ("test.conf").
    void setConfiguration(const QString& file, const QByteArray& text) { writeFile(file, text); }
    // What the backend did ("init", "open a", "close a", "exit"), oldest first.
    QStringList log() const;
    // Whether the log's last lines are lines.
    bool logEndsWith(const QStringList& lines) const;
    void clearLog();

private:
    void writeFile(const QString& name, const QByteArray& text);

    QTemporaryDir mFolder;
};

// GetZBButtonStatus of the built PerchSANE.ds, loaded with dlopen from the executable that the
// bundle's Info.plist names, as the agent loads it; nullptr when that fails.
GetZBButtonStatusFunc saneFunction();

} // namespace perch::test
