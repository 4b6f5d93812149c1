#pragma once

#include <QStringList>

// `perchctl send ...`: sends an event to the application that owns a bundle identifier and
// prints the reply's parameters. arguments are those after "send". Answers the exit status:
// 0 sent (and answered, when waiting), 1 the send failed, 2 bad arguments (the usage is printed).
int runSendCommand(const QStringList& arguments);
