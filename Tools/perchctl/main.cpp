// perchctl: the command-line tool beside the agent. Each subcommand lives in a file of its own;
// this file only picks one by its name.
#include "AgentCommand.h"
#include "ScannerCommand.h"
#include "SendCommand.h"
#include "SettingsCommand.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& arguments);
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"agent", "print what the running agent sees", runAgentCommand},
    {"scanner", "set or show the simulated scanner's state", runScannerCommand},
    {"send", "send an event to an application and print its reply", runSendCommand},
    {"settings", "write a main application's preferences file from JSON", runSettingsCommand},
};

void printUsage(QTextStream& stream) {
    stream << "usage: perchctl SUBCOMMAND [ARGUMENTS...]\n";
    for (const Subcommand& subcommand : kSubcommands)
        stream << "  " << QString::fromLatin1(subcommand.name).leftJustified(10) << " "
               << subcommand.summary << "\n";
    stream << "Run a subcommand without arguments for its own usage.\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString name = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (name == u"--help" || name == u"-h") {
        QTextStream out(stdout);
        printUsage(out);
        return 0;
    }
    for (const Subcommand& subcommand : kSubcommands) {
        if (name == QLatin1String(subcommand.name))
            return subcommand.run(arguments);
    }
    QTextStream err(stderr);
    printUsage(err);
    return 2;
}
