/*
 * Gives the tests the settings record in a preferences file, passing it through the property list
 * reader, the archive lookup and the decoder; a failure at any step gives nullopt.
 */
#include "VendorSupport.h"

#include "TestSupport.h"
#include "platform/core/PropertyList.h"
#include "settings/SettingsRecord.h"

#include <QFile>
#include <QStringList>

namespace perch::test {

std::optional<Value> settingsRecordInFile(const QString& path) {
    const auto preferences = plist::readFile(QFile::encodeName(path).toStdString());
    const Bytes* archive = preferences ? settings::settingsArchive(*preferences) : nullptr;
    return archive ? settings::decodeDataToDict(*archive) : std::nullopt;
}

QString preferencesFileFor(const QString& identifier) {
    return homeDir() + QStringLiteral("/Library/Preferences/") + identifier +
           QStringLiteral(".plist");
}

QMap<QString, QString> keyValueLines(const QString& text) {
    QMap<QString, QString> values;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with nothing before it are dropped. "a=b=c" gives the value "b=c",
        // and a repeated key keeps its last value.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace perch::test
