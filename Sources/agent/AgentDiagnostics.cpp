#include "agent/AgentDiagnostics.h"

#include "agent/AgentLog.h"
#include "agent/PerchAppCntlr.h"
#include "agent/PerchApp_Utility.h"
#include "link/LaunchStatus.h"
#include "menu/StatusMenuPart.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>

AgentDiagnostics::AgentDiagnostics(PerchAppCntlr* controller)
    : QObject(controller), mController(controller) {
    mRegistered = QDBusConnection::sessionBus().registerObject(
        kObjectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!mRegistered)
        qCWarning(lcMainApp).noquote()
            << "the diagnostics cannot be served: the object" << kObjectPath
            << "is taken on this connection, or there is no session bus";
}

AgentDiagnostics::~AgentDiagnostics() {
    if (mRegistered)
        QDBusConnection::sessionBus().unregisterObject(kObjectPath);
}

QVariantMap AgentDiagnostics::status() const {
    const PerchAppCntlr* controller = mController.data();
    if (!controller)
        return {};
    const PerchApp_Utility& utility = controller->utility();
    const auto mainApp = utility.mainAppBundle();
    const auto identifier = mainApp ? mainApp->bundleIdentifier() : std::nullopt;
    const LaunchStatus launch =
        launchStatusFor(controller->state().mButtonStatus, controller->state().mConnectErr,
                        controller->state().mScanModeNum);
    const QString dataSource = utility.stringFromInfoDict(QStringLiteral("QMDataSourceName"));
    const QString mainAppPath = utility.getMainAppPath();
    QStringList processes;
    if (!mainAppPath.isEmpty())
        for (const pid_t pid : perch::Workspace::shared().applicationProcesses(mainAppPath))
            processes << QString::number(pid);
    return {
        {QStringLiteral("ConnectionStatus"), controller->state().mConnectErr},
        {QStringLiteral("ButtonStatus"), controller->state().mButtonStatus},
        {QStringLiteral("Polling"), controller->isPolling()},
        {QStringLiteral("Ticks"), static_cast<qulonglong>(controller->ticks())},
        {QStringLiteral("PollInterval"),
         static_cast<qint64>(controller->buttonWatcherTimings().pollInterval.count())},
        {QStringLiteral("DrainTime"),
         static_cast<qint64>(controller->buttonWatcherTimings().drain.count())},
        {QStringLiteral("LongestReplyWait"),
         static_cast<qint64>(controller->linkTimings().longestReplyWait.count())},
        {QStringLiteral("WatchSwitch"), controller->state().mIsValidWatchingDeviceBtn},
        {QStringLiteral("Watching"), controller->isValidWatchingDeviceBtn()},
        {QStringLiteral("MainApplicationRunning"), controller->state().mOpenAppStatus},
        {QStringLiteral("MainApplicationName"),
         utility.stringFromInfoDict(QStringLiteral("QMMainAppName"))},
        {QStringLiteral("MainApplicationPath"), mainAppPath},
        {QStringLiteral("MainApplicationProcesses"), processes.join(u' ')},
        {QStringLiteral("MainApplicationIdentifier"),
         identifier ? QString::fromStdString(*identifier) : QString()},
        {QStringLiteral("LaunchType"), static_cast<qint64>(launch.launchType)},
        {QStringLiteral("DataForScan"), static_cast<qint64>(launch.dataForScan)},
        {QStringLiteral("AgentBundle"), utility.ownBundlePath()},
        {QStringLiteral("PreferencesFile"), utility.getPlistPath()},
        {QStringLiteral("SettingsProblem"), controller->menu().settingsProblem()},
        {QStringLiteral("DataSourcesFolder"), utility.dataSourcesFolder()},
        {QStringLiteral("DataSource"), dataSource},
        {QStringLiteral("DataSourceLoaded"), utility.dataSourceLoaded()},
        {QStringLiteral("DataSourceProblem"), utility.dataSourceProblem()},
    };
}
