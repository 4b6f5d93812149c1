// The vendors' settings library (include/PerchSettings.h): a C face on the shared writer, with no
// Qt.
#include "PerchSettings.h"

#include "PreferencesWriter.h"
#include "SettingsJson.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

// The record's keys other than the job list, in the order they were first set, and the job list,
// which comes last once a job has been added.
struct PerchSettings {
    perch::Dictionary record;
    std::optional<perch::Array> jobs;
};

namespace {

// A view rather than a plain pointer, so that usableKey compares the text and not the addresses.
constexpr std::string_view kJobListKey = PERCH_SETTINGS_JOB_LIST;

void copyMessage(const std::string& message, char* error, size_t errorSize) {
    if (!error || errorSize == 0)
        return;
    // One byte is kept for the ending NUL, so with errorSize 8 the message "no description"
    // arrives as "no desc".
    const size_t length = std::min(message.size(), errorSize - 1);
    std::memcpy(error, message.data(), length);
    error[length] = '\0';
}

// The job list key is refused since recordValue appends that entry itself, and a value set under
// it would put the key into the record twice.
bool usableKey(const char* key) { return key && *key != '\0' && key != kJobListKey; }

// Sets key to value in record, in the place of an earlier value under key.
void setEntry(perch::Dictionary& record, std::string key, perch::Value value) {
    for (auto& [existing, entry] : record)
        if (existing == key) {
            entry = std::move(value);
            return;
        }
    record.emplace_back(std::move(key), std::move(value));
}

perch::Value recordValue(const PerchSettings& settings) {
    // Works on a copy, so the settings stay as they are and can be added to and written again.
    perch::Dictionary record = settings.record;
    if (settings.jobs)
        record.emplace_back(std::string(kJobListKey), perch::Value(*settings.jobs));
    return perch::Value(std::move(record));
}

perch::Value integer32(std::int32_t value) { return perch::Value::integer(value, 'i'); }

// Writes record for bundleIdentifier; answers 0 or -1 with the reason in error.
int writeRecord(const perch::Value& record, const char* bundleIdentifier, int format, char* error,
                size_t errorSize) {
    std::string message;
    if (format != PERCH_SETTINGS_BINARY && format != PERCH_SETTINGS_XML) {
        copyMessage("unknown format " + std::to_string(format), error, errorSize);
        return -1;
    }
    // A null identifier is passed on as empty text. Both steps get message for their reason, and
    // no write is tried without a path.
    const std::string path =
        preferencesFilePathFor(bundleIdentifier ? bundleIdentifier : "", &message);
    if (path.empty() ||
        !writePreferencesFile(path, record,
                              format == PERCH_SETTINGS_XML ? PreferencesFormat::Xml
                                                           : PreferencesFormat::Binary,
                              &message)) {
        copyMessage(message, error, errorSize);
        return -1;
    }
    return 0;
}

// Runs body, answering failure when it throws (out of memory): nothing may escape into C.
template <typename Body>
auto guarded(Body body, decltype(body()) failure) noexcept -> decltype(body()) {
    // An exception reaches the C caller only as the failure value; the error buffer then keeps
    // what it held.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

// The result belongs to the caller until perch_settings_free. It is null when memory runs out, and
// the functions that fill or write settings answer null with -1.
PerchSettings* perch_settings_new(void) {
    return guarded([] { return new PerchSettings; }, static_cast<PerchSettings*>(nullptr));
}

void perch_settings_free(PerchSettings* settings) { delete settings; }

int perch_settings_set_boolean(PerchSettings* settings, const char* key, int value) {
    if (!settings || !usableKey(key))
        return -1;
    return guarded(
        [&] {
            // Any value but 0 is stored as true, and the key is copied into the record.
            setEntry(settings->record, key, perch::Value(value != 0));
            return 0;
        },
        -1);
}

int perch_settings_set_integer(PerchSettings* settings, const char* key, int64_t value) {
    if (!settings || !usableKey(key))
        return -1;
    // The type code follows the value: 2147483647 is stored with 'i', 2147483648 with 'q'.
    const bool fits32 = value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::int32_t>::max();
    return guarded(
        [&] {
            setEntry(settings->record, key, perch::Value::integer(value, fits32 ? 'i' : 'q'));
            return 0;
        },
        -1);
}

int perch_settings_add_job(PerchSettings* settings, int32_t number, const char* title,
                           int32_t funcType, const char* iconPath, int32_t buttonState) {
    if (!settings)
        return -1;
    return guarded(
        [&] {
            // The list comes into being with the first job; until then recordValue leaves its key
            // out.
            perch::Array& jobs = settings->jobs ? *settings->jobs : settings->jobs.emplace();
            if (jobs.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
                return -1;
            perch::Dictionary entry{{"ZBMenu_Num", integer32(number)}};
            // A null title or icon path leaves its key out, whereas an empty text is stored as an
            // empty string.
            if (title)
                entry.emplace_back("ZBMenu_TitleStr", perch::Value(std::string(title)));
            entry.emplace_back("ZBMenu_FuncType", integer32(funcType));
            if (iconPath)
                entry.emplace_back("ZBMenu_FuncIcnsPath", perch::Value(std::string(iconPath)));
            entry.emplace_back("ZBMenu_BtnState", integer32(buttonState));
            // The entry is complete before it is appended, so running out of memory while it is
            // built adds no partial job. The answer is its zero-based place: 0 for the first job,
            // 1 for the second.
            jobs.emplace_back(std::move(entry));
            return static_cast<int>(jobs.size() - 1);
        },
        -1);
}

int perch_settings_write(const PerchSettings* settings, const char* bundleIdentifier, int format,
                         char* error, size_t errorSize) {
    if (!settings) {
        copyMessage("no settings record", error, errorSize);
        return -1;
    }
    return guarded(
        [&] {
            return writeRecord(recordValue(*settings), bundleIdentifier, format, error, errorSize);
        },
        -1);
}

int perch_settings_write_json(const char* json, size_t length, const char* bundleIdentifier,
                              int format, char* error, size_t errorSize) {
    if (!json) {
        copyMessage("no description", error, errorSize);
        return -1;
    }
    return guarded(
        [&] {
            std::string message;
            // The text is taken by length and needs no ending NUL. The record goes straight to
            // writeRecord without a PerchSettings, so format and path are handled as in
            // perch_settings_write.
            const auto record = settingsRecordFromJson(std::string_view(json, length), &message);
            if (!record) {
                copyMessage(message, error, errorSize);
                return -1;
            }
            return writeRecord(*record, bundleIdentifier, format, error, errorSize);
        },
        -1);
}

int perch_settings_file_path(const char* bundleIdentifier, char* path, size_t size) {
    // Unlike the write functions, which turn a null identifier into an empty one, this one refuses
    // it.
    if (!bundleIdentifier)
        return -1;
    return guarded(
        [&] {
            const std::string bytes = preferencesFilePathFor(bundleIdentifier);
            if (bytes.empty() ||
                bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
                return -1;
            // The path is copied only when it fits with its ending NUL, and its length is returned
            // either way, so a caller can ask with a null path first. A path of 40 bytes needs a
            // size of 41; with 40 nothing is written and the answer is still 40.
            if (path && bytes.size() < size)
                std::memcpy(path, bytes.c_str(), bytes.size() + 1);
            return static_cast<int>(bytes.size());
        },
        -1);
}

} // extern "C"
