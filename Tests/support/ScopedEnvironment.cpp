/*
 * Keeps a variable's old bytes from construction to destruction; an empty mSaved means the
 * variable was unset, so the destructor removes it instead of leaving it empty.
 */
#include "ScopedEnvironment.h"

namespace perch::test {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<QString>& value)
    : mName(name) {
    if (qEnvironmentVariableIsSet(name))
        mSaved = qgetenv(name);
    if (value)
        qputenv(name, value->toLocal8Bit());
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (mSaved)
        qputenv(mName, *mSaved);
    else
        qunsetenv(mName);
}

} // namespace perch::test
