#include "PreferencesWriter.h"

#include "OutsideFile.h"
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

#include <limits>

namespace {

constexpr auto kAppSettingKey = "ZB_AppSetting";
// A description is a few lines; anything past this is not one.
constexpr std::size_t kMaxDescriptionSize = 16 * 1024 * 1024;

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

std::optional<perch::Value> settingsRecordFromJsonFile(const QString& jsonPath, QString* error) {
    const auto content =
        perch::readOutsideFile(QFile::encodeName(jsonPath).toStdString(), kMaxDescriptionSize);
    if (!content) {
        setError(error, QStringLiteral("cannot read %1: not a readable regular file of 16 MiB "
                                       "at most")
                            .arg(jsonPath));
        return std::nullopt;
    }
    QString reason;
    auto record = settingsRecordFromJson(
        QByteArray(content->data(), static_cast<qsizetype>(content->size())), &reason);
    if (!record)
        setError(error, QStringLiteral("%1: %2").arg(jsonPath, reason));
    return record;
}

QString preferencesFilePathFor(const QString& identifier, QString* error) {
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/'))) {
        setError(error, QStringLiteral("the bundle identifier \"%1\" names no file: it is empty "
                                       "or holds a \"/\"")
                            .arg(identifier));
        return {};
    }
    const QString folder = QDir::homePath() + QStringLiteral("/Library/Preferences/");
    const QString bare = folder + identifier;
    const QString withExtension = bare + QStringLiteral(".plist");
    // The agent reads the bare name when both files are there.
    if (QFileInfo::exists(bare) && QFileInfo::exists(withExtension))
        return bare;
    return withExtension;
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
