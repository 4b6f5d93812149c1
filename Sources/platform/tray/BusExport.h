#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

class QObject;

namespace perch::tray {

// An object served on a bus connection at a path for as long as this lives.
class BusExport {
public:
    BusExport() = default;
    ~BusExport() { withdraw(); }
    BusExport(const BusExport&) = delete;
    BusExport& operator=(const BusExport&) = delete;

    // Serves object's slots, signals and properties at path on connection, in place of what this
    // served before; false when the path is taken.
    bool serve(QDBusConnection connection, const QString& path, QObject* object);

private:
    void withdraw();

    std::optional<QDBusConnection> mConnection;
    QString mPath;
};

} // namespace perch::tray
