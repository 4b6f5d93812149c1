#include "PreferencesFile.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "TypedStreamEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <cstdio>
#include <limits>

namespace {

constexpr auto kSettingsOption = "--settings";
constexpr auto kSettingsEnvironment = "PERCH_SCAN_SETTINGS";
constexpr auto kAppSettingKey = "ZB_AppSetting";
// A description is a few lines; anything past this is not one.
constexpr qint64 kMaxDescriptionSize = 16 * 1024 * 1024;

void setError(QString* error, const QString& message) {
    if (error)
        *error = message;
}

// An integral JSON number as the integer it names; nullopt for other numbers.
std::optional<std::int64_t> integralNumber(const QJsonValue& json) {
    const QVariant variant = json.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    return std::nullopt;
}

perch::Value integerValue(std::int64_t value) {
    const bool fits32 = value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::int32_t>::max();
    return perch::Value::integer(value, fits32 ? 'i' : 'q');
}

QByteArray propertyListBytes(const perch::Value& preferences, PreferencesFormat format) {
    if (format == PreferencesFormat::Xml)
        return QByteArray::fromStdString(perch::plist::toXml(preferences));
    const perch::Bytes binary = perch::plist::toBinary(preferences);
    return QByteArray(reinterpret_cast<const char*>(binary.data()),
                      static_cast<qsizetype>(binary.size()));
}

} // namespace

QString settingsDescriptionPath(const QStringList& arguments) {
    const qsizetype option = arguments.indexOf(QLatin1String(kSettingsOption));
    if (option >= 0 && option + 1 < arguments.size())
        return arguments.at(option + 1);
    return qEnvironmentVariable(kSettingsEnvironment);
}

perch::Value valueFromJson(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Bool:
        return perch::Value(json.toBool());
    case QJsonValue::Double:
        if (const auto integer = integralNumber(json))
            return integerValue(*integer);
        return perch::Value::real(json.toDouble());
    case QJsonValue::String:
        return perch::Value(json.toString().toStdString());
    case QJsonValue::Array: {
        perch::Array array;
        for (const QJsonValue& element : json.toArray())
            array.push_back(valueFromJson(element));
        return perch::Value(std::move(array));
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        perch::Dictionary dictionary;
        for (auto it = object.begin(); it != object.end(); ++it)
            dictionary.emplace_back(it.key().toStdString(), valueFromJson(it.value()));
        return perch::Value(std::move(dictionary));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return perch::Value(perch::Null{});
}

std::optional<perch::Value> settingsRecordFromJson(const QByteArray& json, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, QStringLiteral("not JSON at offset %1: %2")
                            .arg(parseError.offset)
                            .arg(parseError.errorString()));
        return std::nullopt;
    }
    if (!document.isObject()) {
        setError(error, QStringLiteral("the description is not a JSON object"));
        return std::nullopt;
    }
    return valueFromJson(document.object());
}

QString preferencesFilePath() {
    const perch::Bundle* own = perch::Bundle::main();
    const auto identifier = own ? own->bundleIdentifier() : std::nullopt;
    if (!identifier || identifier->empty())
        return {};
    return QDir::homePath() + QStringLiteral("/Library/Preferences/") +
           QString::fromStdString(*identifier) + QStringLiteral(".plist");
}

bool writePreferencesFile(const QString& path, const perch::Value& record, PreferencesFormat format,
                          QString* error) {
    const perch::Value preferences(
        perch::Dictionary{{kAppSettingKey, perch::Value(perch::typedstream::encode(record))}});
    const QByteArray content = propertyListBytes(preferences, format);
    if (content.isEmpty()) {
        setError(error, QStringLiteral("the property list could not be made"));
        return false;
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool writePreferencesFromDescription(const QString& jsonPath, QString* error) {
    QFile description(jsonPath);
    if (!description.open(QIODevice::ReadOnly)) {
        setError(error,
                 QStringLiteral("cannot read %1: %2").arg(jsonPath, description.errorString()));
        return false;
    }
    if (description.size() > kMaxDescriptionSize) {
        setError(error, QStringLiteral("%1 is too large for a description").arg(jsonPath));
        return false;
    }
    const auto record = settingsRecordFromJson(description.readAll(), error);
    if (!record)
        return false;
    const QString path = preferencesFilePath();
    if (path.isEmpty()) {
        setError(error, QStringLiteral("no bundle identifier to name the preferences file"));
        return false;
    }
    return writePreferencesFile(path, *record, PreferencesFormat::Binary, error);
}

void writeDescribedPreferences(const QStringList& arguments) {
    const QString description = settingsDescriptionPath(arguments);
    QString error;
    if (!description.isEmpty() && !writePreferencesFromDescription(description, &error))
        std::fprintf(stderr, "PerchScan: %s\n", qPrintable(error));
}
