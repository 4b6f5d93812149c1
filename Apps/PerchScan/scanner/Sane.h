#pragma once

#include <QString>

#include <sane/sane.h>

#include <vector>

// libsane for the whole process: initialised at first use and left to the process's end (a
// backend that hangs may still hold a thread then).
namespace perchscan::scanner {

struct DeviceInfo {
    QString name;        // what sane_open takes
    QString description; // vendor, model and type, for people
};

// Initialises libsane once; false, with the reason in *error, when it cannot.
bool initialiseSane(QString* error);

// The devices SANE finds now, local and on the network (this can take seconds).
std::vector<DeviceInfo> listDevices(QString* error);

// The device a job with no device of its own scans with: the one Perch watches (the
// PERCH_SANE_DEVICE variable, else the Device of ~/.config/perch/sane.conf), else the first device
// SANE lists. Empty, with the reason in *error, when there is none.
QString defaultDevice(QString* error);

// A sentence for a person that says what a SANE status means.
QString statusText(SANE_Status status);

} // namespace perchscan::scanner
