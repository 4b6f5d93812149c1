#pragma once

#include <PerchDataSource.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace perch::test {

struct ToolResult {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs a built tool to its end with the current environment (or env) and collects its output.
ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
QString perchctlPath();

// What the data source answered: the connection status and the button status.
struct Reading {
    std::int32_t connection;
    std::uint32_t button;
    bool operator==(const Reading&) const = default;
};
void PrintTo(const Reading& reading, std::ostream* os);

// GetZBButtonStatus of the built PerchSimulator.ds, loaded with dlopen from the executable that
// the bundle's Info.plist names, as the agent loads it; nullptr when that fails.
GetZBButtonStatusFunc simulatorFunction();
// One reading of the simulated data source, taken as the agent takes it.
Reading readSimulator();

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<QString>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* mName;
    std::optional<QByteArray> mSaved;
};

} // namespace perch::test
