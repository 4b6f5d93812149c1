/*
 * Resets one shared backend before a test and polls a reading until it matches. SetUp empties the
 * backend's files but keeps the object, because the environment already points at its folder.
 */
#include "SaneFixture.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>
#include <sstream>

namespace perch::test {

SaneTestBackend& backend() {
    static SaneTestBackend instance;
    return instance;
}

::testing::AssertionResult readsEventually(const std::function<Reading()>& read, Reading expected) {
    Reading last = read();
    // The wait's own result is not needed: last holds the final reading, which decides the outcome
    // and is named in a failure.
    waitFor(
        [&] {
            last = read();
            return last == expected;
        },
        kSanePatienceMs);
    if (last == expected)
        return ::testing::AssertionSuccess();
    std::ostringstream out;
    PrintTo(last, &out);
    return ::testing::AssertionFailure() << "still reads " << out.str();
}

void SaneTest::SetUpTestSuite() { unsetenv(sane::kDeviceVariable); }

void SaneTest::SetUp() {
    backend().setBackends({QStringLiteral("perchtest")});
    backend().setDevices({});
    backend().clearLog();
    QFile::remove(configurationPath);
}

void SaneTest::writeConfiguration(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configurationPath).path()));
    QSaveFile file(configurationPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    // Without the commit QSaveFile discards the text and the old file stays.
    ASSERT_TRUE(file.commit());
}

} // namespace perch::test
