/*
 * Changes or prints the simulated scanner's state, which lives in a file between runs. A verb is
 * first parsed into a Change; the state is then read, the fields that are set are replaced, and
 * the whole is written back. The status verb stops after the read and writes nothing.
 */
#include "ScannerCommand.h"

#include "SimulatorState.h"

#include <QTextStream>

#include <optional>

namespace {

using perch::sim::ScannerState;

// What a command changes; what it leaves unset stays as it was.
struct Change {
    std::optional<std::int32_t> connection;
    std::optional<std::uint32_t> button;
};

// Decimal only, negative values included; text that is no number or does not fit 32 bits gives
// nullopt.
std::optional<std::int32_t> parseConnection(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

std::optional<std::uint32_t> parsePress(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // PERCH_BUTTON_NONE is refused as a press, since that value means release.
    return ok && value != PERCH_BUTTON_NONE ? std::optional<std::uint32_t>(value) : std::nullopt;
}

std::optional<Change> parseChange(const QStringList& arguments) {
    const QString verb = arguments.value(0);
    // With no arguments this is -1 and the verb is empty, so no case matches and the result is
    // nullopt.
    const qsizetype operands = arguments.size() - 1;
    if (verb == u"plug" && operands == 0)
        return Change{PERCH_CONNECTION_USABLE, std::nullopt};
    // Unplugging also lets go of the button, so that no press outlasts the connection.
    if (verb == u"unplug" && operands == 0)
        return Change{PERCH_CONNECTION_UNUSABLE, PERCH_BUTTON_NONE};
    if (verb == u"release" && operands == 0)
        return Change{std::nullopt, PERCH_BUTTON_NONE};
    if (verb == u"press" && operands == 0)
        return Change{std::nullopt, 1};
    // "press 3" sets button 3 and leaves the connection unset. An operand that does not parse
    // falls through to the nullopt at the end.
    if (verb == u"press" && operands == 1) {
        if (const auto button = parsePress(arguments[1]))
            return Change{std::nullopt, button};
    }
    if (verb == u"connection" && operands == 1) {
        if (const auto connection = parseConnection(arguments[1]))
            return Change{connection, std::nullopt};
    }
    return std::nullopt;
}

} // namespace

int runScannerCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The whole list is compared, so "status" with anything after it goes to parseChange and is
    // refused there.
    const bool status = arguments == QStringList{QStringLiteral("status")};
    const std::optional<Change> change = status ? std::nullopt : parseChange(arguments);
    if (!status && !change) {
        err << kScannerUsage;
        return 2;
    }
    const std::string path = perch::sim::stateFilePath();
    if (path.empty()) {
        err << "perchctl scanner: nowhere to keep the state: set PERCH_SIM_STATE\n";
        return 1;
    }
    // The old state is needed for a change as well: after "press 3" the connection written back is
    // the one read here.
    ScannerState state = perch::sim::readStateFile(path);
    if (status) {
        out << QString::fromStdString(perch::sim::formatState(state));
        return 0;
    }
    state.connection = change->connection.value_or(state.connection);
    state.button = change->button.value_or(state.button);
    std::string error;
    if (!perch::sim::writeStateFile(path, state, error)) {
        err << "perchctl scanner: " << QString::fromStdString(error) << "\n";
        return 1;
    }
    return 0;
}
