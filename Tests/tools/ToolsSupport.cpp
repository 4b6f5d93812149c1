/*
 * Loads the simulated data source into the test process and takes readings from it.
 * simulatorFunction() does the loading once; readSimulator() and the fixture's SetUp() both go
 * through it, so SetUp() ends a test before its body when the loading failed. The fixture's two
 * file helpers write and read the state file in its temporary folder.
 */
#include "ToolsSupport.h"

#include "CallDataSource.h"

#include "platform/core/Bundle.h"

#include <QFile>

#include <dlfcn.h>

namespace perch::test {

GetZBButtonStatusFunc simulatorFunction() {
    // Resolved on the first call and kept for the process, a failure included: after one nullptr,
    // later calls do not try again. The handle is not closed, which keeps the function pointer
    // valid.
    static const GetZBButtonStatusFunc function = []() -> GetZBButtonStatusFunc {
        const auto bundle = Bundle::withPath(PERCH_SIMULATOR_DS);
        const auto executable = bundle ? bundle->executablePath() : std::nullopt;
        void* handle = executable ? dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        void* symbol = handle ? dlsym(handle, PERCH_DATA_SOURCE_FUNCTION_NAME) : nullptr;
        return reinterpret_cast<GetZBButtonStatusFunc>(symbol);
    }();
    return function;
}

Reading readSimulator() {
    std::uint32_t button = 0;
    std::uint32_t location = 0;
    // The location is asked for because the call takes a place for it, but it is left out of the
    // Reading.
    const std::int32_t connection = callDataSourceFromC(simulatorFunction(), &button, &location);
    return {connection, button};
}

void PrintTo(const Reading& reading, std::ostream* os) {
    *os << "{connection " << reading.connection << ", button " << reading.button << "}";
}

void SimulatorStateTest::SetUp() {
    ASSERT_TRUE(mFolder.isValid());
    ASSERT_NE(simulatorFunction(), nullptr);
}

void SimulatorStateTest::writeState(const QByteArray& content) {
    QFile file(mStatePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray SimulatorStateTest::stateFileContent() const {
    QFile file(mStatePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace perch::test
