/*
 * Unpacks the settings record from the preferences and reads its fields. The data under one key is
 * decoded within fixed size limits, and the resulting dictionary then serves both the controller
 * settings and the job list. Each step checks the type of what it gets and answers nullopt or
 * nullptr when it does not fit.
 */
#include "settings/SettingsRecord.h"

#include "platform/typedstream/TypedStreamDecoder.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace perch::menu {
namespace {

// A settings record is a few keys and a job list of tens of entries (about 36 items and 180 bytes
// of archive each); these bounds leave room for thousands.
constexpr typedstream::Limits kSettingsLimits{
    .maxInputSize = 4u << 20, .maxDepth = 256, .maxItems = 1u << 18, .maxTreeSize = 1u << 22};

} // namespace

const Bytes* settingsArchive(const Value& preferences) {
    const Value* archive = preferences.isDictionary() ? preferences.find(kAppSettingKey) : nullptr;
    return archive ? archive->asData() : nullptr;
}

std::optional<Value> decodeDataToDict(const Bytes& archive) {
    std::string ignored;
    return decodeDataToDict(archive, ignored);
}

std::optional<Value> decodeDataToDict(const Bytes& archive, std::string& why) {
    typedstream::Result<Value> decoded = typedstream::decode(archive, kSettingsLimits);
    if (!decoded) {
        why = decoded.error().message();
        return std::nullopt;
    }
    if (!decoded.value().isDictionary()) {
        why = "the archive holds no dictionary";
        return std::nullopt;
    }
    // Moves the decoded tree out of the result, which is not used again.
    return std::move(decoded).value();
}

SettingsRecord readSettingsRecord(const Value& record) {
    SettingsRecord settings;
    settings.isModal = truthValue(record.find(kIsModalKey));
    // The signed value is reinterpreted as unsigned: a stored -1 becomes 4294967295.
    if (const auto appState = int32Value(record.find(kAppStateKey)))
        settings.appState = static_cast<std::uint32_t>(*appState);
    settings.startAppPlugInScn = truthValue(record.find(kStartAppPlugInScnKey));
    settings.showIcnLogInPC = truthValue(record.find(kShowIcnLogInPCKey));
    return settings;
}

const Value* jobList(const Value& record) {
    const Value* list = record.find(kJobMdlArrayKey);
    const Array* entries = list ? list->asArray() : nullptr;
    // The limit is inclusive: 4096 entries pass and 4097 give nullptr. An empty array is still
    // returned as a list.
    return entries && entries->size() <= kMaxJobEntries ? list : nullptr;
}

} // namespace perch::menu
