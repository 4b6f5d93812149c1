#include "agent/PerchApp_Utility.h"

#include "agent/AgentLog.h"
#include "platform/system/LoadableBundle.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct BundleIdentity {
    std::optional<std::string> identifier;
    std::optional<std::string> executable;
};

// True when a process carries identity's identifier from another program than identity's.
bool isCopyFromElsewhere(const perch::ProcessManager::Information& process,
                         const BundleIdentity& identity) {
    if (!identity.executable)
        return false;
    if (process.executable == identity.executable)
        return false;
    return identity.identifier && process.bundleIdentifier == identity.identifier;
}

} // namespace

QString stringByDeletingPathExtension(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.left(dot) : path;
}

PerchApp_Utility::PerchApp_Utility(std::optional<perch::Bundle> own) : mOwn(std::move(own)) {}

PerchApp_Utility PerchApp_Utility::forRunningProgram() {
    const perch::Bundle* own = perch::Bundle::main();
    return PerchApp_Utility(own ? std::optional<perch::Bundle>(*own) : std::nullopt);
}

bool PerchApp_Utility::isAppLaunched() const {
    return isAppLaunched(perch::ProcessManager::system());
}

bool PerchApp_Utility::isAppLaunched(const perch::ProcessManager::Table& processes) const {
    BundleIdentity mainApp;
    if (const auto bundle = mainAppBundle()) {
        mainApp.identifier = bundle->bundleIdentifier();
        mainApp.executable = bundle->executablePath();
    }
    BundleIdentity agent;
    if (const perch::Bundle* own = ownBundle()) {
        agent.identifier = own->bundleIdentifier();
        agent.executable = own->executablePath();
    }
    for (pid_t pid : perch::ProcessManager::processes(processes)) {
        const auto process = processes.information(pid);
        if (!process)
            continue;
        const bool mainAppMatches = isCopyFromElsewhere(*process, mainApp);
        const bool agentMatches = isCopyFromElsewhere(*process, agent);
        if (mainAppMatches || agentMatches)
            return true;
    }
    return false;
}

QString PerchApp_Utility::dataSourcesFolder() const {
    const auto withSlash = [](const QString& folder) {
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    };
    const QString moved = qEnvironmentVariable(PERCH_DATA_SOURCES_DIR_ENV);
    if (!moved.isEmpty())
        return withSlash(moved);
    const QString named = stringFromInfoDict(QStringLiteral(PERCH_DATA_SOURCES_FOLDER_KEY));
    if (QDir::isAbsolutePath(named))
        return withSlash(QDir::cleanPath(named));
    if (!named.isEmpty()) {
        const QString mainApp = getMainAppPath();
        if (!mainApp.isEmpty())
            return withSlash(QDir::cleanPath(mainApp + QLatin1Char('/') + named));
    }
    return QString::fromUtf8(PERCH_DATA_SOURCES_FOLDER);
}

PerchApp_Utility::ButtonStatusFunction PerchApp_Utility::dsBtnFunctionCheck() {
    if (mDSBtnFunctionCheck)
        return mDSBtnFunctionCheck;
    const QString name = stringFromInfoDict(QStringLiteral("QMDataSourceName"));
    const QString path = dataSourcesFolder() + name;
    perch::LoadableBundle* bundle = perch::LoadableBundle::create(path.toStdString());
    if (!bundle || !bundle->loadExecutable()) {
        noteDataSourceProblem(
            name.isEmpty() ? QStringLiteral("the agent's Info.plist names no data source "
                                            "(QMDataSourceName)")
            : !bundle      ? QStringLiteral("no data source at %1").arg(path)
                           : QStringLiteral("the data source at %1 cannot be loaded: %2")
                            .arg(path, QString::fromStdString(bundle->lastError())));
        return mDSBtnFunctionCheck;
    }
    mDSBtnFunctionCheck = reinterpret_cast<ButtonStatusFunction>(
        bundle->functionPointerForName(PERCH_DATA_SOURCE_FUNCTION_NAME));
    if (!mDSBtnFunctionCheck) {
        noteDataSourceProblem(QStringLiteral("the data source at %1 exports no %2: %3")
                                  .arg(path, QLatin1String(PERCH_DATA_SOURCE_FUNCTION_NAME),
                                       QString::fromStdString(bundle->lastError())));
        return mDSBtnFunctionCheck;
    }
    mDataSourceProblem.clear();
    qCInfo(lcDataSource).noquote() << "data source loaded from" << path;
    return mDSBtnFunctionCheck;
}

void PerchApp_Utility::noteDataSourceProblem(const QString& problem) {
    // Polling retries twice a second: a reason is logged when it first shows, not at every try.
    if (problem == mDataSourceProblem)
        return;
    mDataSourceProblem = problem;
    qCWarning(lcDataSource).noquote() << problem
                                      << "(the scanner counts as unusable; "
                                         "looking again at every poll)";
}

std::int32_t PerchApp_Utility::dsButtonStatusCheck(std::uint32_t* btnStatus,
                                                   std::uint32_t* usbLocIDPtr) {
    const ButtonStatusFunction function = dsBtnFunctionCheck();
    if (!function || !btnStatus || !usbLocIDPtr)
        return PERCH_CONNECTION_UNUSABLE;
    *btnStatus = PERCH_BUTTON_NONE;
    *usbLocIDPtr = 0;
    return function(btnStatus, usbLocIDPtr);
}

QString PerchApp_Utility::getMainAppPath() const {
    const perch::Bundle* own = ownBundle();
    if (!own)
        return {};
    const QString ownPath = QString::fromStdString(own->bundlePath());
    const QString wanted =
        stringByDeletingPathExtension(stringFromInfoDict(QStringLiteral("QMMainAppName")));
    if (ownPath.isEmpty() || wanted.isEmpty())
        return {};

    QString current = ownPath;
    for (;;) {
        const QString last = current.section(QLatin1Char('/'), -1);
        if (last.endsWith(QLatin1String(".app")) && last.size() > 4 && current != ownPath) {
            if (const auto bundle = perch::Bundle::withPath(current.toStdString())) {
                const auto executable = bundle->executablePath();
                if (executable &&
                    QFileInfo(QString::fromStdString(*executable)).fileName() == wanted)
                    return current;
            }
        }
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        current = slash > 0 ? current.left(slash) : QString();
        if (current.size() < 2)
            return {};
    }
}

std::optional<perch::Bundle> PerchApp_Utility::mainAppBundle() const {
    const QString path = getMainAppPath();
    if (path.isEmpty())
        return std::nullopt;
    return perch::Bundle::withPath(path.toStdString());
}

const perch::Value* PerchApp_Utility::objectFromInfoDict(const QString& key) const {
    return objectFromInfoDict(key, ownBundle());
}

const perch::Value* PerchApp_Utility::objectFromInfoDict(const QString& key,
                                                         const perch::Bundle* bundle) {
    if (key.isEmpty() || !bundle)
        return nullptr;
    return bundle->objectForInfoDictionaryKey(key.toStdString());
}

QString PerchApp_Utility::stringFromInfoDict(const QString& key) const {
    const perch::Value* value = objectFromInfoDict(key);
    return value && value->isString() ? QString::fromStdString(*value->asString()) : QString();
}

std::optional<QString> PerchApp_Utility::mainAppString(const QString& key) const {
    const std::optional<perch::Bundle> bundle = mainAppBundle();
    const perch::Value* value = objectFromInfoDict(key, bundle ? &*bundle : nullptr);
    if (!value || !value->isString())
        return std::nullopt;
    return QString::fromStdString(*value->asString());
}

QString PerchApp_Utility::ownBundlePath() const {
    const perch::Bundle* own = ownBundle();
    return own ? QString::fromStdString(own->bundlePath()) : QString();
}
