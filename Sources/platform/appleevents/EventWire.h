#pragma once

#include "platform/appleevents/AppleEvent.h"

#include <QVariant>

#include <cstddef>
#include <utility>
#include <vector>

// How events travel on the session bus: every application exports one object whose method
// Send(u eventClass, u eventID, a(uuay) parameters) -> (a(uuay) replyParameters) takes an event
// and answers its reply's parameters. A parameter is (keyword, descriptor type, bytes).
namespace perch::wire {

inline constexpr char kObjectPath[] = "/org/perch/AppleEvents";
inline constexpr char kInterface[] = "org.perch.AppleEvents1";
inline constexpr char kSendMethod[] = "Send";
inline constexpr char kSendSignature[] = "uua(uuay)";
inline constexpr char kParametersSignature[] = "a(uuay)";
inline constexpr char kEventNotHandledError[] = "org.perch.AppleEvents1.Error.EventNotHandled";

// The most parameters, and the most bytes of all their data together, that one event or reply
// may carry. Larger ones are refused without reading them in.
inline constexpr std::size_t kMaxParameters = 64;
inline constexpr std::size_t kMaxParameterBytes = 64 * 1024;

using Parameters = std::vector<std::pair<AEKeyword, AEDesc>>;

bool withinLimits(const Parameters& parameters);

// The parameters as the a(uuay) argument of a message, in their order.
QVariant toArgument(const Parameters& parameters);

enum class ReadResult { Ok, Malformed, TooLarge };

// Attaches the parameters of an a(uuay) message argument to event, in their order.
ReadResult readParameters(const QVariant& argument, AppleEvent& event);

} // namespace perch::wire
