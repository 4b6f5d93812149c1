/*
 * Opens a scanner through libsane, picks out the options that stand for buttons and polls them.
 * attach closes what was open, starts SANE if needed, opens a device and fills mButtons through
 * findButtons; readButtons then asks the backend for each stored index. A failed read closes the
 * device, so isOpen turns false and the caller must attach again. mHandle, mDevice and mButtons
 * belong to one open device and are reset together by close, while mInitialized and
 * mWithoutButtons last until release.
 */
#include "SaneSession.h"

#include "SaneButtons.h"

namespace perch::sane {
namespace {

// No device has this many options; a larger count is a faulty backend.
constexpr SANE_Int kMaxOptions = 4096;

std::string statusText(SANE_Status status) {
    const char* text = sane_strstatus(status);
    return text ? text : "status " + std::to_string(status);
}

const char* typeName(SANE_Value_Type type) {
    switch (type) {
    case SANE_TYPE_BOOL:
        return "bool";
    case SANE_TYPE_INT:
        return "int";
    case SANE_TYPE_FIXED:
        return "fixed";
    case SANE_TYPE_STRING:
        return "string";
    case SANE_TYPE_BUTTON:
        return "button";
    case SANE_TYPE_GROUP:
        return "group";
    }
    return "unknown";
}

// Why an option named like a button cannot be read as one; empty when it can.
std::string unreadable(const SANE_Option_Descriptor& option) {
    // A reading is stored into a single SANE_Word, so only types held in words are taken, and the
    // size check below keeps the backend from writing past that one word.
    if (option.type != SANE_TYPE_BOOL && option.type != SANE_TYPE_INT)
        return std::string("type ") + typeName(option.type);
    if (option.size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return "size " + std::to_string(option.size);
    if (!(option.cap & SANE_CAP_HARD_SELECT))
        return "not set by the hardware";
    if (!(option.cap & SANE_CAP_SOFT_DETECT))
        return "not readable";
    if (!SANE_OPTION_IS_ACTIVE(option.cap))
        return "inactive";
    return {};
}

} // namespace

SaneSession::~SaneSession() { release(); }

bool SaneSession::initialize(std::string& message) {
    if (mInitialized)
        return true;
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) {
        message = "SANE does not start: " + statusText(status);
        return false;
    }
    // Set only on success, so that release calls sane_exit only for a session that began.
    mInitialized = true;
    return true;
}

bool SaneSession::open(const std::string& name, std::string& message) {
    const SANE_Status status = sane_open(name.c_str(), &mHandle);
    if (status == SANE_STATUS_GOOD && mHandle) {
        mDevice = name;
        return true;
    }
    // isOpen judges by the handle alone, so whatever a failed sane_open left there must go.
    mHandle = nullptr;
    if (status == SANE_STATUS_DEVICE_BUSY)
        message = "device " + name + " is busy: another program uses it";
    else if (status == SANE_STATUS_INVAL)
        message = "no device " + name;
    else
        message = "device " + name + " does not open: " + statusText(status);
    return false;
}

void SaneSession::close() {
    if (mHandle)
        sane_close(mHandle);
    mHandle = nullptr;
    mDevice.clear();
    mButtons.clear();
}

void SaneSession::release() {
    // The handle must be closed before sane_exit, which makes handles invalid. Forgetting the
    // devices without buttons lets the next session look at them afresh.
    close();
    if (mInitialized)
        sane_exit();
    mInitialized = false;
    mWithoutButtons.clear();
}

void SaneSession::findButtons(std::string& message) {
    mButtons.clear();
    SANE_Int count = 0;
    const SANE_Status countStatus =
        sane_control_option(mHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    if (countStatus != SANE_STATUS_GOOD || count < 1 || count > kMaxOptions) {
        message += "; its option count " +
                   (countStatus != SANE_STATUS_GOOD ? "cannot be read: " + statusText(countStatus)
                                                    : "reads " + std::to_string(count)) +
                   ", so its options are looked at up to the first missing one";
        count = kMaxOptions;
    }
    // Option 0 holds the number of options, itself included, so with a count of 5 buttons are
    // sought at indexes 1 to 4. With an unusable count the limit is 4096 and the first missing
    // descriptor ends the search.
    for (SANE_Int index = 1; index < count; ++index) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(mHandle, index);
        if (!option)
            break;
        if (!option->name)
            continue;
        const std::uint32_t status = buttonStatusForOption(option->name);
        if (status == 0)
            continue;
        if (const std::string why = unreadable(*option); !why.empty()) {
            message += "; option " + std::string(option->name) + " ignored (" + why + ")";
            continue;
        }
        mButtons.push_back({index, status, option->name});
    }
}

bool SaneSession::attach(const DeviceChoice& choice, std::string& message) {
    // The old device is closed first even when the new choice turns out unusable, so a changed
    // configuration does not leave the former one watched.
    close();
    if (choice.kind == DeviceChoice::Kind::Unusable) {
        message = choice.reason;
        return false;
    }
    if (!initialize(message))
        return false;
    if (choice.kind == DeviceChoice::Kind::FirstWithButtons)
        return attachFirstWithButtons(message);
    if (!open(choice.device, message))
        return false;
    // findButtons appends its notes, so the beginning of the message has to be set before it runs.
    message = "watching " + mDevice + " (named in " + choice.reason + ")";
    findButtons(message);
    // A device named by the user stays open without buttons; readButtons then reports 0 for as
    // long as it answers.
    if (mButtons.empty())
        message += "; it has no button options, so no press can be seen";
    for (const Button& button : mButtons)
        message += "; button " + button.name + " reads " + std::to_string(button.status);
    return true;
}

bool SaneSession::attachFirstWithButtons(std::string& message) {
    const SANE_Device** devices = nullptr;
    const SANE_Status status = sane_get_devices(&devices, SANE_FALSE);
    if (status != SANE_STATUS_GOOD || !devices) {
        message = "the device list cannot be had: " + statusText(status);
        return false;
    }
    // The list belongs to libsane, so the names are copied before devices are opened and closed.
    std::vector<std::string> names;
    for (SANE_Int i = 0; i < kMaxOptions && devices[i]; ++i)
        if (devices[i]->name)
            names.emplace_back(devices[i]->name);
    if (names.empty()) {
        message = "no SANE devices";
        return false;
    }
    std::string notes;
    for (const std::string& name : names) {
        if (mWithoutButtons.contains(name))
            continue;
        std::string why;
        // A device that does not open is not remembered and gets another try at the next attach,
        // unlike one that opened and showed no buttons.
        if (!open(name, why)) {
            notes += "; " + why;
            continue;
        }
        std::string ignored;
        findButtons(ignored);
        if (!mButtons.empty()) {
            message = "watching " + mDevice + ", the first device with buttons" + ignored;
            for (const Button& button : mButtons)
                message += "; button " + button.name + " reads " + std::to_string(button.status);
            return true;
        }
        notes += "; " + name + " has no button options" + ignored;
        mWithoutButtons.insert(name);
        close();
    }
    message = "no SANE device with buttons" + notes;
    return false;
}

std::optional<std::uint32_t> SaneSession::readButtons(std::string& message) {
    if (!mHandle) {
        message = "no device open";
        return std::nullopt;
    }
    // A device without buttons is still asked for its option count, so that one that went away
    // is noticed where the backend notices it.
    if (mButtons.empty()) {
        SANE_Int count = 0;
        const SANE_Status status =
            sane_control_option(mHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
        if (status == SANE_STATUS_GOOD)
            return 0u;
        message = "device " + mDevice + " does not answer: " + statusText(status);
        close();
        return std::nullopt;
    }
    std::uint32_t pressed = 0;
    // The remaining buttons are read even after a pressed one was found, so a failing option is
    // still noticed. With two pressed that report 101 and 102, the one earlier in the option order
    // wins.
    for (const Button& button : mButtons) {
        SANE_Word value = 0;
        const SANE_Status status =
            sane_control_option(mHandle, button.index, SANE_ACTION_GET_VALUE, &value, nullptr);
        if (status != SANE_STATUS_GOOD) {
            message = "device " + mDevice + " does not answer for option " + button.name + ": " +
                      statusText(status);
            // close empties mDevice and mButtons, to which button refers, so the message is built
            // before it and the loop must be left at once.
            close();
            return std::nullopt;
        }
        if (value != 0 && pressed == 0)
            pressed = button.status;
    }
    return pressed;
}

} // namespace perch::sane
