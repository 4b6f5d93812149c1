#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace perch::test {

// Sets (or, with nullopt, removes) an environment variable for the life of the object, then
// restores it.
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
