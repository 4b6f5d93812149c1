/*
 * Builds an Apple event from the command line, sends it to the application that a bundle
 * identifier names, and prints the reply's parameters. All arguments are parsed into a SendRequest
 * before anything is sent, so bad input ends with 2 and no event goes out. A missing bus or a
 * failed send ends with 1.
 */
#include "SendCommand.h"

#include "platform/appleevents/AppleEvent.h"
#include "platform/appleevents/AppleEventManager.h"

#include <QByteArray>
#include <QTextStream>

#include <limits>
#include <optional>

namespace {

using namespace perch;

// The parsed command line; the defaults hold when no option changes them: wait for the reply, with
// the standard timeout.
struct SendRequest {
    AppleEvent event;
    QByteArray bundleIdentifier;
    bool wait = true;
    long timeoutMs = ae::kAEDefaultTimeout;
};

// Packs four characters into a code, the first in the highest byte: "Data" gives 0x44617461.
// Converting to Latin-1 and back must return the same text, or a character that does not fit in
// one byte would turn into a question mark unnoticed.
std::optional<FourCharCode> parseCode(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    if (text.size() != 4 || QString::fromLatin1(bytes) != text)
        return std::nullopt;
    FourCharCode code = 0;
    // The cast to unsigned char matters from 0x80 up: where char is signed, such a character would
    // otherwise overwrite the higher bytes with ones.
    for (const char c : bytes)
        code = (code << 8) | static_cast<unsigned char>(c);
    return code;
}

// "0aFF" gives the bytes 0a and ff; "abc" fails for its odd length and "0x10" for the x. Empty
// digits give empty data, not a failure.
std::optional<Bytes> parseHex(const QString& digits) {
    const QByteArray ascii = digits.toLatin1();
    const QByteArray bytes = QByteArray::fromHex(ascii);
    // fromHex skips what is not a digit; only clean input is taken.
    if (ascii.size() % 2 != 0 || bytes.toHex() != ascii.toLower())
        return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
}

// A number outside the type's range is refused, not cut short: 40000 fails as a 16-bit value. As a
// 32-bit value 4294967295 passes and is stored with the same bits as -1.
std::optional<AEDesc> parseInteger(DescType type, const QString& text) {
    bool ok = false;
    // Base 0 reads the prefix: 0x10 is 16, and a leading zero means octal, so 010 is 8.
    const qlonglong value = text.toLongLong(&ok, 0);
    if (!ok)
        return std::nullopt;
    if (type == ae::kTypeSInt16 && value >= std::numeric_limits<std::int16_t>::min() &&
        value <= std::numeric_limits<std::int16_t>::max())
        return AEDesc::withInt16(static_cast<std::int16_t>(value));
    // A 'long' takes the signed and the unsigned 32-bit range (button states are unsigned).
    if (type == ae::kTypeSInt32 && value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::uint32_t>::max())
        return AEDesc::withInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    return std::nullopt;
}

std::optional<AEDesc> parseValue(DescType type, const QString& value) {
    // The prefix is tested before the type, so raw bytes can be given for integer types too, with
    // no check on their length. A text that itself starts with "hex:" has to be written in hex.
    if (value.startsWith(u"hex:")) {
        auto bytes = parseHex(value.mid(4));
        return bytes ? std::optional<AEDesc>(AEDesc{type, std::move(*bytes)}) : std::nullopt;
    }
    if (type == ae::kTypeSInt16 || type == ae::kTypeSInt32)
        return parseInteger(type, value);
    // Types other than the two integer ones take the text as UTF-8, with no terminating zero.
    const QByteArray text = value.toUtf8();
    return AEDesc{type, Bytes(text.begin(), text.end())};
}

// KEY:TYPE:VALUE; the value may hold colons of its own.
bool attachParameter(AppleEvent& event, const QString& text) {
    // In "----:TEXT:a:b" the colons found are at 4 and 9, which leaves "a:b" as the value. Fewer
    // than two colons is a failure.
    const qsizetype first = text.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u':', first + 1);
    if (second < 0)
        return false;
    const auto keyword = parseCode(text.left(first));
    const auto type = parseCode(text.mid(first + 1, second - first - 1));
    if (!keyword || !type)
        return false;
    auto desc = parseValue(*type, text.mid(second + 1));
    if (!desc)
        return false;
    event.setParamDescriptor(*keyword, std::move(*desc));
    return true;
}

// Reads the options, then the bundle identifier, event class and event ID, then any number of
// parameters. Whatever does not parse refuses the whole request.
std::optional<SendRequest> parseRequest(QStringList arguments) {
    SendRequest request;
    // Options count only ahead of the bundle identifier. --timeout with nothing after it ends in
    // the last branch, like an unknown option.
    while (!arguments.isEmpty() && arguments.first().startsWith(u"--")) {
        const QString option = arguments.takeFirst();
        if (option == u"--no-wait") {
            request.wait = false;
        } else if (option == u"--timeout" && !arguments.isEmpty()) {
            bool ok = false;
            request.timeoutMs = arguments.takeFirst().toLong(&ok, 10);
            if (!ok || request.timeoutMs <= 0)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.size() < 3 || arguments[0].isEmpty())
        return std::nullopt;
    const auto eventClass = parseCode(arguments[1]);
    const auto eventID = parseCode(arguments[2]);
    if (!eventClass || !eventID)
        return std::nullopt;
    request.bundleIdentifier = arguments[0].toUtf8();
    request.event = AppleEvent(*eventClass, *eventID);
    // One bad parameter is enough to give up, so an event never goes out with some of its
    // parameters left off.
    for (const QString& parameter : arguments.mid(3))
        if (!attachParameter(request.event, parameter))
            return std::nullopt;
    return request;
}

// The hex form is the one parseValue accepts, so bytes printed here can be passed to another send.
QString valueText(const AEDesc& desc) {
    if (desc.descriptorType == ae::kTypeStatusReply)
        return QString::fromUtf8(reinterpret_cast<const char*>(desc.data.data()),
                                 static_cast<qsizetype>(desc.data.size()));
    if (const auto value = desc.int32Value())
        return QString::number(*value);
    const QByteArray bytes(reinterpret_cast<const char*>(desc.data.data()),
                           static_cast<qsizetype>(desc.data.size()));
    return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
}

// The listed codes get a specific cause; other codes share the default text, and the caller prints
// the number beside it.
const char* statusMeaning(std::int32_t status) {
    switch (status) {
    case ae::kParamErr:
        return "the bundle identifier has no bus name, or the event is too large";
    case ae::kProcNotFound:
        return "no application owns the bundle identifier";
    case ae::kConnectionInvalid:
        return "the session bus is gone";
    case ae::kErrAECorruptData:
        return "the reply could not be read";
    case ae::kErrAEEventNotHandled:
        return "the application does not handle the event";
    case ae::kErrAETimeout:
        return "no reply in time";
    default:
        return "the application answered with an error";
    }
}

} // namespace

int runSendCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto request = parseRequest(arguments);
    if (!request) {
        err << kSendUsage;
        return 2;
    }
    AppleEventManager* manager = AppleEventManager::shared();
    if (!manager) {
        err << "perchctl send: no session bus\n";
        return 1;
    }
    const AEDesc target{ae::kTypeBundleID,
                        Bytes(request->bundleIdentifier.begin(), request->bundleIdentifier.end())};
    // Waiting is the default; --no-wait swaps the reply flag and leaves the interaction flag as it
    // is.
    const std::int32_t sendMode =
        ae::kAECanInteract | (request->wait ? ae::kAEWaitReply : ae::kAENoReply);
    AppleEvent reply;
    const std::int32_t status =
        manager->sendMessage(request->event, target, sendMode, request->timeoutMs, &reply);
    // On an error only the status is printed, not the parameters that the reply may hold.
    if (status != ae::kNoErr) {
        err << "perchctl send: status " << status << ": " << statusMeaning(status) << "\n";
        return 1;
    }
    // One line for each parameter: its keyword, its type, then its value.
    for (const auto& [keyword, desc] : reply.parameters())
        out << QString::fromStdString(fourCharCodeText(keyword)) << " "
            << QString::fromStdString(fourCharCodeText(desc.descriptorType)) << " "
            << valueText(desc) << "\n";
    return 0;
}
