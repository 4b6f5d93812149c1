/*
 * Builds the folders first and changes the environment only once they exist, so a false answer
 * leaves every variable as it was.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace perch::test {
namespace {

void setVariable(const char* name, const QString& value) {
    setenv(name, value.toLocal8Bit().constData(), 1);
}

} // namespace

bool setUpTestEnvironment(const QString& root) {
    const QString home = root + QStringLiteral("/home");
    const QString runtime = root + QStringLiteral("/runtime");
    // The XDG rules want the runtime folder open to its owner alone, hence the 0700 permissions.
    if (!QDir().mkpath(home) || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner))
        return false;
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setVariable("XDG_RUNTIME_DIR", runtime);
    // Values inherited from the caller's shell would leak into the tests and their child
    // processes; LC_ALL and LC_MESSAGES in particular would override the LANG set below.
    for (const char* name : {"XDG_CONFIG_DIRS", "PERCH_SIM_STATE", "PERCH_SCAN_LOG",
                             "PERCH_SCAN_SETTINGS", "PERCH_SCAN_DATA_DELAY_MS",
                             "PERCH_SCAN_STATUS_QUERY", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

} // namespace perch::test
