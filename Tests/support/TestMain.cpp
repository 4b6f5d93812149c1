// The main of every test program: a temporary home and XDG folders, a private session bus and a
// private bus standing in for the system bus, and an offscreen QApplication. Built with
// PERCH_TEST_NO_BUS, for the programs that need no bus, it starts no bus.
#include "Descendants.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A test that ran the quit sequence has asked the application to leave its event loops, and
// every nested loop of a later test (an alert's) would end at once. Running the application's
// loop once clears that request, and handles what the test left posted.
class ClearQuitRequest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
};

} // namespace

int main(int argc, char** argv) {
    // Whatever this program starts ends with it, also when it fails or is interrupted.
    const perch::test::DescendantKeeper keeper;
    QTemporaryDir root;
    if (!root.isValid() || !perch::test::setUpTestEnvironment(root.path()))
        return 2;

#ifdef PERCH_TEST_NO_BUS
    // Nothing may reach the desktop's buses either, nor start a bus of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
#else
    const perch::test::PrivateBuses buses;
    if (!buses.started()) {
        fprintf(stderr, "could not start private D-Bus daemons\n");
        return 2;
    }
#endif

    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new ClearQuitRequest);
        result = RUN_ALL_TESTS();
    }
    return result;
}
