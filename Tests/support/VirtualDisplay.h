#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace perch::test {

// An Xvfb server on a free display (Xvfb -displayfd) for the life of the object, 1280x1024x24.
// Only clients holding its cookie (environment() names the authority file) may connect.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay(); // ends the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool isRunning() const;
    QString name() const; // ":N"; empty when the server did not start
    // base with DISPLAY set to this display, XAUTHORITY to its cookie, QT_QPA_PLATFORM=xcb, and
    // no WAYLAND_DISPLAY.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    QTemporaryDir mDir;
    QProcess mServer;
    QString mName;
};

} // namespace perch::test
