/*
 * Builds the log line for an Apple event, passing each four-character code through codeText and
 * each parameter's data through valueText.
 */
#include "PerchScan/link/EventText.h"

#include <QByteArray>

namespace {

QString codeText(perch::FourCharCode code) {
    return QString::fromStdString(perch::fourCharCodeText(code));
}

// Data that int32Value cannot read falls through to hex, so bytes 0A FF read "hex:0aff" and empty
// data leaves a bare "hex:".
QString valueText(const perch::AEDesc& desc) {
    if (const auto value = desc.int32Value())
        return QString::number(*value);
    const QByteArray bytes(reinterpret_cast<const char*>(desc.data.data()),
                           static_cast<qsizetype>(desc.data.size()));
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
}

} // namespace

QString eventText(const perch::AppleEvent& event) {
    QString text = codeText(event.eventClass()) + u'/' + codeText(event.eventID());
    for (const auto& [keyword, desc] : event.parameters())
        text += u' ' + codeText(keyword) + u':' + codeText(desc.descriptorType) + u':' +
                valueText(desc);
    return text;
}
