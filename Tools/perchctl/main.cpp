// perchctl: the command-line tool beside the agent. Each subcommand lives in a file of its own;
// this file only picks one by its name.
#include "AgentCommand.h"
#include "ScannerCommand.h"
#include "SendCommand.h"
#include "SettingsCommand.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// A row drives both the dispatch and the help: main compares name with the first argument, and
// what run answers becomes the exit status of the process.
struct Subcommand {
    const char* name;
    const char* summary;
    const char* usage;
    int (*run)(const QStringList& arguments);
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"agent", "print what the running agent sees", kAgentUsage, runAgentCommand},
    {"scanner", "set or show the simulated scanner's state", kScannerUsage, runScannerCommand},
    {"send", "send an event to an application and print its reply", kSendUsage, runSendCommand},
    {"settings", "write a main application's preferences file from JSON, or print it as JSON",
     kSettingsUsage, runSettingsCommand},
};

bool isHelp(const QString& argument) { return argument == u"--help" || argument == u"-h"; }

void printUsage(QTextStream& stream) {
    stream << "usage: perchctl SUBCOMMAND [ARGUMENTS...]\n";
    // Names are padded to ten columns so that the summaries line up; a longer name would not be
    // cut but would push its summary right.
    for (const Subcommand& subcommand : kSubcommands)
        stream << "  " << QString::fromLatin1(subcommand.name).leftJustified(10) << " "
               << subcommand.summary << "\n";
    stream << "perchctl SUBCOMMAND --help prints a subcommand's usage; perchctl --help prints "
              "them all.\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // arguments() needs the application object above; mid(1) drops the program's own name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Without arguments the name stays empty, matches nothing below and ends at the usage with
    // status 2.
    const QString name = arguments.isEmpty() ? QString() : arguments.takeFirst();
    QTextStream out(stdout);
    if (isHelp(name)) {
        printUsage(out);
        for (const Subcommand& subcommand : kSubcommands)
            out << "\n" << subcommand.usage;
        return 0;
    }
    for (const Subcommand& subcommand : kSubcommands) {
        if (name != QLatin1String(subcommand.name))
            continue;
        // Help counts only as the sole argument; beside others it is passed on to the subcommand.
        if (arguments.size() == 1 && isHelp(arguments.constFirst())) {
            out << subcommand.usage;
            return 0;
        }
        return subcommand.run(arguments);
    }
    // Usage that was asked for goes to stdout with status 0, but here it reports a mistake, so
    // stdout stays empty.
    QTextStream err(stderr);
    printUsage(err);
    return 2;
}
