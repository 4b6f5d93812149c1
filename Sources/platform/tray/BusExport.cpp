/*
 * Registers an object at a bus path and remembers the connection and path, so that the next serve
 * or the destructor can take that registration down again.
 */
#include "platform/tray/BusExport.h"

namespace perch::tray {

bool BusExport::serve(QDBusConnection connection, const QString& path, QObject* object) {
    // This comes first, so a failed registration leaves nothing served, not the former object.
    withdraw();
    if (!connection.registerObject(path, object,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties))
        return false;
    mConnection = std::move(connection);
    mPath = path;
    return true;
}

void BusExport::withdraw() {
    if (mConnection)
        mConnection->unregisterObject(mPath);
    mConnection.reset();
}

} // namespace perch::tray
