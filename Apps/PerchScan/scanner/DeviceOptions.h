#pragma once

#include <QString>
#include <QStringList>

#include <sane/sane.h>

#include <optional>

// The options of an open SANE device, found by name and set within the constraints the device
// gives (a range, a list of words or of strings); options that are inactive or cannot be set are
// left alone.
namespace perchscan::scanner {

class DeviceOptions {
public:
    explicit DeviceOptions(SANE_Handle handle) : mHandle(handle) {}

    // Whether the option exists, is active and can be set.
    bool settable(const char* name) const;
    // The strings a string-list option allows.
    QStringList choices(const char* name) const;
    // Sets a string option to the first of candidates it allows (compared without case); answers
    // what it set, nullopt when none fits or the device refused.
    std::optional<QString> setChoice(const char* name, const QStringList& candidates);
    // Sets an integer or fixed-point option to the allowed value nearest to value (clamped to a
    // range and rounded to its step, or the nearest word of a list); answers the value the device
    // took, nullopt when it could not be set.
    std::optional<double> setNumber(const char* name, double value);
    // The value of an integer or fixed-point option.
    std::optional<double> number(const char* name) const;
    // The lowest and highest value a range-constrained number option allows.
    std::optional<std::pair<double, double>> range(const char* name) const;
    // SANE_UNIT_MM, SANE_UNIT_PIXEL, ... of the option; SANE_UNIT_NONE when it is not there.
    SANE_Unit unit(const char* name) const;

private:
    struct Found {
        SANE_Int index;
        const SANE_Option_Descriptor* descriptor;
    };
    std::optional<Found> find(const char* name) const;
    std::optional<double> writeNumber(const Found& option, double value);

    SANE_Handle mHandle;
};

} // namespace perchscan::scanner
