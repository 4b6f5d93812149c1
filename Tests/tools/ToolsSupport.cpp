#include "ToolsSupport.h"

#include "CallDataSource.h"

#include "Bundle.h"

#include <QProcess>

#include <dlfcn.h>

namespace perch::test {

ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForFinished(30000))
        return result;
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString perchctlPath() {
    return QStringLiteral(PERCH_TOOLS_DIR "/perchctl");
}

GetZBButtonStatusFunc simulatorFunction() {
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
    const std::int32_t connection = callDataSourceFromC(simulatorFunction(), &button, &location);
    return {connection, button};
}

void PrintTo(const Reading& reading, std::ostream* os) {
    *os << "{connection " << reading.connection << ", button " << reading.button << "}";
}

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
