/*
 * Turns event parameters into the D-Bus argument of a message and back, with the same limits for
 * both directions. Writing copies each keyword and descriptor into a list of structures that
 * QtDBus can marshal; reading walks the raw QDBusArgument element by element, so that it can stop
 * as soon as a limit is passed. toArgument does not check the limits itself; withinLimits answers
 * that separately.
 */
#include "platform/appleevents/EventWire.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>

namespace perch::wire {
namespace {

struct WireParameter {
    AEKeyword keyword = 0;
    AEDesc desc;
};

QDBusArgument& operator<<(QDBusArgument& argument, const WireParameter& parameter) {
    const auto& data = parameter.desc.data;
    argument.beginStructure();
    argument << parameter.keyword << parameter.desc.descriptorType
             << QByteArray(reinterpret_cast<const char*>(data.data()),
                           static_cast<qsizetype>(data.size()));
    argument.endStructure();
    return argument;
}

// Reads the bytes one by one and stops one past the limit, so that an oversized parameter costs
// no more than the limit to find.
const QDBusArgument& operator>>(const QDBusArgument& argument, WireParameter& parameter) {
    auto& data = parameter.desc.data;
    argument.beginStructure();
    argument >> parameter.keyword >> parameter.desc.descriptorType;
    argument.beginArray();
    data.clear();
    // With <= the data can reach 65537 bytes, one more than allowed, which is how readParameters
    // notices the excess. With < a cut parameter would pass for a whole one of exactly 65536
    // bytes.
    while (!argument.atEnd() && data.size() <= kMaxParameterBytes) {
        uchar byte = 0;
        argument >> byte;
        data.push_back(byte);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

void registerWireTypes() {
    // The static makes the registration run once, however often toArgument is called; QtDBus
    // cannot marshal the list before it.
    static const bool registered = [] {
        qDBusRegisterMetaType<WireParameter>();
        qDBusRegisterMetaType<QList<WireParameter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

bool withinLimits(const Parameters& parameters) {
    std::size_t bytes = 0;
    for (const auto& [keyword, desc] : parameters)
        bytes += desc.data.size();
    return parameters.size() <= kMaxParameters && bytes <= kMaxParameterBytes;
}

QVariant toArgument(const Parameters& parameters) {
    registerWireTypes();
    QList<WireParameter> list;
    list.reserve(static_cast<qsizetype>(parameters.size()));
    for (const auto& [keyword, desc] : parameters)
        list.push_back({keyword, desc});
    return QVariant::fromValue(list);
}

ReadResult readParameters(const QVariant& argument, AppleEvent& event) {
    if (argument.metaType() != QMetaType::fromType<QDBusArgument>())
        return ReadResult::Malformed;
    // Being const selects QDBusArgument's reading overloads; endArray, for one, also has a
    // non-const form that belongs to writing.
    const auto array = argument.value<QDBusArgument>();
    if (array.currentSignature() != QLatin1String(kParametersSignature))
        return ReadResult::Malformed;
    std::size_t count = 0;
    std::size_t bytes = 0;
    ReadResult result = ReadResult::Ok;
    array.beginArray();
    while (!array.atEnd()) {
        if (++count > kMaxParameters) {
            result = ReadResult::TooLarge;
            break;
        }
        WireParameter parameter;
        array >> parameter;
        // Counted before the move below takes the data away. After a parameter of 40 KiB, one of
        // 30 KiB makes 70 KiB and is refused, but the first stays attached to event: only Ok means
        // that event is complete.
        bytes += parameter.desc.data.size();
        if (bytes > kMaxParameterBytes) {
            result = ReadResult::TooLarge;
            break;
        }
        event.setParamDescriptor(parameter.keyword, std::move(parameter.desc));
    }
    // Closed even when left early: an open array keeps the whole message alive.
    array.endArray();
    return result;
}

} // namespace perch::wire
