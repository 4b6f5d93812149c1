#pragma once

#include <QStringList>

// `perchctl send ...`: sends an event to the application that owns a bundle identifier and
// prints the reply's parameters. arguments are those after "send". Answers the exit status:
// 0 sent (and answered, when waiting), 1 the send failed, 2 bad arguments (the usage is printed).
int runSendCommand(const QStringList& arguments);

// Its usage, every option included.
inline constexpr char kSendUsage[] =
    "usage: perchctl send [--no-wait] [--timeout MS] BUNDLE-ID CLASS ID [KEY:TYPE:VALUE ...]\n"
    "  Sends the event CLASS/ID to the application that owns BUNDLE-ID and prints the\n"
    "  reply's parameters, one \"KEY TYPE VALUE\" line each, in their order.\n"
    "  CLASS, ID, KEY and TYPE are four-character codes, e.g. evCT CkSt or Parm:long:1.\n"
    "  VALUE is a whole number for the types shor and long, hex:DIGITS for raw bytes of any\n"
    "  type, and text (sent as UTF-8) otherwise.\n"
    "  --no-wait     send with no reply expected and return at once\n"
    "  --timeout MS  wait at most MS milliseconds for the reply (3000 at most, the default)\n";
