/*
 * Starts SANE, lists its devices, picks the one to use and puts its status codes into words.
 * defaultDevice asks chooseDevice first and falls back on listDevices, which starts SANE itself
 * through initialiseSane. Failures come back as an empty result or false, with the reason in error
 * when the caller passes one.
 */
#include "PerchScan/scanner/Sane.h"

#include "SaneConfig.h"

#include <mutex>

namespace perchscan::scanner {

bool initialiseSane(QString* error) {
    static std::once_flag once;
    // Static, so that later calls report the first outcome: after a failed sane_init each call
    // gives the same error again and SANE is not retried.
    static SANE_Status status = SANE_STATUS_GOOD;
    std::call_once(once, [] {
        SANE_Int version = 0;
        status = sane_init(&version, nullptr);
    });
    if (status != SANE_STATUS_GOOD && error)
        *error = QStringLiteral("SANE cannot be started: ") + statusText(status);
    return status == SANE_STATUS_GOOD;
}

std::vector<DeviceInfo> listDevices(QString* error) {
    std::vector<DeviceInfo> devices;
    if (!initialiseSane(error))
        return devices;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for devices reached over the network as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = statusText(status);
        return devices;
    }
    for (; list && *list; ++list) {
        const SANE_Device& device = **list;
        // The list belongs to SANE and is valid only until the next sane_get_devices, so the
        // strings are copied. Passing all three to one arg call fills the markers in a single
        // pass, so a "%1" inside a vendor's name stays as it is.
        devices.push_back(
            {QString::fromUtf8(device.name),
             QStringLiteral("%1 %2 (%3)")
                 .arg(QString::fromUtf8(device.vendor), QString::fromUtf8(device.model),
                      QString::fromUtf8(device.type))});
    }
    return devices;
}

QString defaultDevice(QString* error) {
    const perch::sane::DeviceChoice choice = perch::sane::chooseDevice();
    // A named device is returned without starting SANE or checking that the device is present.
    if (choice.kind == perch::sane::DeviceChoice::Kind::Named)
        return QString::fromStdString(choice.device);
    if (choice.kind == perch::sane::DeviceChoice::Kind::Unusable) {
        if (error)
            *error = QString::fromStdString(choice.reason);
        return {};
    }
    const std::vector<DeviceInfo> devices = listDevices(error);
    if (devices.empty()) {
        // Text already in error is kept, as it may be the reason listDevices failed. The caller
        // should therefore pass an empty string, or this message is not set.
        if (error && error->isEmpty())
            *error = QStringLiteral("SANE finds no scanner.");
        return {};
    }
    return devices.front().name;
}

QString statusText(SANE_Status status) {
    switch (status) {
    case SANE_STATUS_GOOD:
        return QStringLiteral("no error");
    case SANE_STATUS_UNSUPPORTED:
        return QStringLiteral("the scanner does not support this");
    case SANE_STATUS_CANCELLED:
        return QStringLiteral("the scan was cancelled");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("the scanner is busy: another program is using it");
    case SANE_STATUS_INVAL:
        return QStringLiteral("the scanner is not there, or refused the settings");
    case SANE_STATUS_EOF:
        return QStringLiteral("no more data");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("the paper is jammed in the feeder");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("there is no paper in the feeder");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("the scanner's cover is open");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral(
            "the scanner stopped answering (unplugged, or an input/output error)");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("out of memory");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("access to the scanner was denied");
    }
    // Reached by a code outside the cases above, so a backend's status 12 reads "SANE status 12".
    return QStringLiteral("SANE status %1").arg(static_cast<int>(status));
}

} // namespace perchscan::scanner
