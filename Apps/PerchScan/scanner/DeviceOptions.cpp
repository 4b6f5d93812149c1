/*
 * Wraps SANE's numbered options in calls that take a name. Every public call looks the option up
 * again through find, because setting one option can alter the descriptors of others, and no index
 * or descriptor is kept between calls. Numbers cross the interface as doubles: setNumber checks
 * the option, allowed fits the value to its constraint, and writeNumber converts it, sends it and
 * reads back what the device holds.
 */
#include "PerchScan/scanner/DeviceOptions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace perchscan::scanner {
namespace {

// SANE's fixed-point words carry 16 fractional bits, so the word 98304 stands for 1.5; integer
// words are taken as they are.
double fromWord(SANE_Word word, SANE_Value_Type type) {
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word toWord(double value, SANE_Value_Type type) {
    return type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

// The size check keeps out options that hold an array of words, such as gamma tables: the callers
// pass SANE the address of a single word, which an array would overrun.
bool isNumber(const SANE_Option_Descriptor& descriptor) {
    return (descriptor.type == SANE_TYPE_INT || descriptor.type == SANE_TYPE_FIXED) &&
           descriptor.size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

// The allowed value nearest to value.
double allowed(const SANE_Option_Descriptor& descriptor, double value) {
    if (descriptor.constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range& range = *descriptor.constraint.range;
        const double lowest = fromWord(range.min, descriptor.type);
        const double highest = fromWord(range.max, descriptor.type);
        const double step = fromWord(range.quant, descriptor.type);
        // Steps count from the lowest value, not from zero. With 50 to 600 in steps of 100, 320
        // becomes 50 + 3 * 100 = 350, and 600 rounds up to 650 and is cut back to 600. A step of 0
        // means any value in the range will do.
        double clamped = std::min(std::max(value, lowest), highest);
        if (step > 0)
            clamped = std::min(lowest + std::round((clamped - lowest) / step) * step, highest);
        return clamped;
    }
    if (descriptor.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = descriptor.constraint.word_list;
        double best = value;
        double distance = std::numeric_limits<double>::max();
        // The first word of a SANE word list is its length, so the values start at 1. For 75, 150
        // and 300, a request of 200 gives 150; on a tie the earlier entry stays, as only a smaller
        // distance replaces it.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double candidate = fromWord(list[i], descriptor.type);
            if (std::abs(candidate - value) < distance) {
                distance = std::abs(candidate - value);
                best = candidate;
            }
        }
        return best;
    }
    return value;
}

} // namespace

std::optional<DeviceOptions::Found> DeviceOptions::find(const char* name) const {
    SANE_Int count = 0;
    // Option 0 of a SANE device holds the number of options, itself included, so the search runs
    // from 1 to count - 1.
    const SANE_Option_Descriptor* first = sane_get_option_descriptor(mHandle, 0);
    if (!first ||
        sane_control_option(mHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(mHandle, i);
        // SANE allows options without a usable name, such as group headings, hence the null check
        // before comparing.
        if (descriptor && descriptor->name && std::strcmp(descriptor->name, name) == 0)
            return Found{i, descriptor};
    }
    return std::nullopt;
}

bool DeviceOptions::settable(const char* name) const {
    const auto option = find(name);
    return option && SANE_OPTION_IS_ACTIVE(option->descriptor->cap) &&
           SANE_OPTION_IS_SETTABLE(option->descriptor->cap);
}

QStringList DeviceOptions::choices(const char* name) const {
    QStringList strings;
    const auto option = find(name);
    if (option && option->descriptor->type == SANE_TYPE_STRING &&
        option->descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = option->descriptor->constraint.string_list; *s; ++s)
            strings << QString::fromUtf8(*s);
    return strings;
}

std::optional<QString> DeviceOptions::setChoice(const char* name, const QStringList& candidates) {
    if (!settable(name))
        return std::nullopt;
    const auto option = find(name);
    // The candidates form the outer loop of the search, so the caller's order of preference wins
    // over the order in which the device lists its strings. An option that is not a string list
    // has no choices and ends in nullopt.
    const QStringList allowedStrings = choices(name);
    for (const QString& candidate : candidates)
        for (const QString& string : allowedStrings)
            if (string.compare(candidate, Qt::CaseInsensitive) == 0) {
                // SANE expects a buffer of the option's full size, which may exceed the string. It
                // starts zeroed and at most size - 1 bytes are copied, so the text stays
                // terminated.
                std::vector<char> value(static_cast<std::size_t>(option->descriptor->size), '\0');
                const QByteArray bytes = string.toUtf8();
                std::memcpy(value.data(), bytes.constData(),
                            std::min<std::size_t>(static_cast<std::size_t>(bytes.size()),
                                                  value.size() - 1));
                if (sane_control_option(mHandle, option->index, SANE_ACTION_SET_VALUE, value.data(),
                                        nullptr) != SANE_STATUS_GOOD)
                    return std::nullopt;
                // The device's own spelling is sent and returned, not the candidate's.
                return string;
            }
    return std::nullopt;
}

std::optional<double> DeviceOptions::writeNumber(const Found& option, double value) {
    // The same word is sent and then overwritten by the read-back, so the result is the device's
    // value even where it differs from the allowed one.
    SANE_Word word = toWord(allowed(*option.descriptor, value), option.descriptor->type);
    if (sane_control_option(mHandle, option.index, SANE_ACTION_SET_VALUE, &word, nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    // The device may have rounded it (SANE_INFO_INEXACT): read what it took.
    if (sane_control_option(mHandle, option.index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    return fromWord(word, option.descriptor->type);
}

std::optional<double> DeviceOptions::setNumber(const char* name, double value) {
    const auto option = find(name);
    if (!option || !settable(name) || !isNumber(*option->descriptor))
        return std::nullopt;
    return writeNumber(*option, value);
}

std::optional<double> DeviceOptions::number(const char* name) const {
    const auto option = find(name);
    // Reading needs an active option but not a settable one, so this also serves values the device
    // only reports.
    if (!option || !SANE_OPTION_IS_ACTIVE(option->descriptor->cap) ||
        !isNumber(*option->descriptor))
        return std::nullopt;
    SANE_Word word = 0;
    if (sane_control_option(mHandle, option->index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    return fromWord(word, option->descriptor->type);
}

std::optional<std::pair<double, double>> DeviceOptions::range(const char* name) const {
    const auto option = find(name);
    if (!option || !isNumber(*option->descriptor) ||
        option->descriptor->constraint_type != SANE_CONSTRAINT_RANGE)
        return std::nullopt;
    const SANE_Range& range = *option->descriptor->constraint.range;
    return std::pair{fromWord(range.min, option->descriptor->type),
                     fromWord(range.max, option->descriptor->type)};
}

SANE_Unit DeviceOptions::unit(const char* name) const {
    const auto option = find(name);
    return option ? option->descriptor->unit : SANE_UNIT_NONE;
}

} // namespace perchscan::scanner
