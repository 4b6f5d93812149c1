#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include <sys/types.h>

// Which SANE device the data source watches: the one named by the environment variable
// PERCH_SANE_DEVICE, else the one named in the user's configuration file, else the first device
// that has buttons. The file, $XDG_CONFIG_HOME/perch/sane.conf (~/.config/perch/sane.conf when
// XDG_CONFIG_HOME is unset), is a key file:
//
//   [Scanner]
//   Device=genesys:libusb:001:004
//
// A missing file, an empty one and one without the key name no device. A file that cannot be
// read (not a regular file, larger than kMaxConfigurationSize) or is not a key file makes the
// device unusable until it is fixed: watching some other device instead would surprise the user.
namespace perch::sane {

inline constexpr std::size_t kMaxConfigurationSize = 64 * 1024;
inline constexpr const char* kDeviceVariable = "PERCH_SANE_DEVICE";

struct DeviceChoice {
    enum class Kind { FirstWithButtons, Named, Unusable };
    Kind kind = Kind::FirstWithButtons;
    std::string device; // the device's SANE name when Named
    std::string reason; // where the choice comes from, or why nothing can be watched
    bool operator==(const DeviceChoice&) const = default;
};

// The configuration file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string configurationPath();

// The choice that the text of the configuration file at path makes.
DeviceChoice parseConfiguration(std::string_view text, const std::string& path);

// The choice that the environment and the configuration file make now.
DeviceChoice chooseDevice();

// The configuration file as the file system shows it, without reading it: a file rewritten in
// place (its size or times change) or replaced by another renamed over it (another inode), made
// or removed, gets another stamp.
struct ConfigurationStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const ConfigurationStamp& other) const;
};
ConfigurationStamp configurationStamp();

} // namespace perch::sane
