#pragma once

#include "SaneConfig.h"

#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One SANE session of the watcher's thread: libsane initialised, at most one device open, its
// button options found. Not thread-safe: one thread uses it, and nothing else in the process
// calls libsane.
namespace perch::sane {

class SaneSession {
public:
    SaneSession() = default;
    ~SaneSession();
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    bool isOpen() const { return mHandle != nullptr; }

    // Opens the device that choice names, or the first device with buttons. Answers what the log
    // should say: the device watched and its buttons, or why no device could be opened.
    bool attach(const DeviceChoice& choice, std::string& message);

    // The open device's button status: that of the first button option pressed, 0 when none is.
    // nullopt when the device does not answer; it is closed then, and message says why.
    std::optional<std::uint32_t> readButtons(std::string& message);

    // Closes the device and ends the session (sane_exit): the device is free for other programs.
    void release();

private:
    struct Button {
        SANE_Int index;
        std::uint32_t status;
        std::string name;
    };

    bool initialize(std::string& message);
    bool open(const std::string& name, std::string& message);
    void close();
    // Finds the open device's button options; notes in message the options named like buttons
    // that cannot be read as one (wrong type or size, not a sensor), and an option count that
    // cannot be read.
    void findButtons(std::string& message);
    bool attachFirstWithButtons(std::string& message);

    bool mInitialized = false;
    SANE_Handle mHandle = nullptr;
    std::string mDevice;
    std::vector<Button> mButtons;
    // Devices opened and found without buttons, not opened again in this session.
    std::set<std::string> mWithoutButtons;
};

} // namespace perch::sane
