// The button watcher: the start-up drain, the tick, the decision, the launch and the alert.
#include "PerchAppCntlr.h"

#include "AgentLog.h"
#include "Bundle.h"
#include "Clock.h"
#include "LocalizedText.h"
#include "NamedImage.h"
#include "PerchApp_Utility.h"
#include "RunLoopMode.h"
#include "StatusItem.h"
#include "TextFormat.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>

namespace {

// Image names of the status icon: usable, and device cannot be used.
const std::array<QString, 2> sAppIcon = {QStringLiteral("bex_osx"),
                                         QStringLiteral("bex_osx_disable")};

constexpr double kDrainSeconds = 3.0;
// Compared with a count that starts at 0, so up to 21 readings are made.
constexpr int kDrainLastReading = 20;

// The answer of the alert's default button.
constexpr std::int32_t kAlertDefaultReturn = 1;
constexpr std::int32_t kAlertNotMade = -2;

// Why the main application could not be started from bundlePath ("" when none was found).
QString launchProblem(const QString& bundlePath) {
    // An empty path means the search failed; otherwise the message depends on whether the program
    // file can be run.
    if (bundlePath.isEmpty())
        return QStringLiteral("no main application: no bundle named %1 whose program is named %2 "
                              "holds the agent's bundle %3")
            .arg(PerchApp_Utility::stringFromInfoDict(QStringLiteral("QMMainAppName")),
                 stringByDeletingPathExtension(
                     PerchApp_Utility::stringFromInfoDict(QStringLiteral("QMMainAppName"))),
                 PerchApp_Utility::ownBundlePath());
    const auto bundle = perch::Bundle::withPath(bundlePath.toStdString());
    const auto program = bundle ? bundle->executablePath() : std::nullopt;
    // If the bundle names no program, its folder takes the place of the file, fails the isFile()
    // test and is the path shown in the message.
    const QString programPath = program ? QString::fromStdString(*program) : bundlePath;
    const QFileInfo file(programPath);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("%1 is missing or not executable").arg(programPath);
    return QStringLiteral("%1 could not be started").arg(programPath);
}

} // namespace

// Only PERCH_CONNECTION_UNUSABLE gives the disabled icon; any other status gives the usable one.
QString PerchAppCntlr::statusIconName(std::int32_t connectStatus) {
    return sAppIcon[connectStatus == PERCH_CONNECTION_UNUSABLE ? 1 : 0];
}

// Reads away a press left from before. The loop ends at the first reading without a press, or
// after a reading that still shows one once more than 3.0 seconds have passed or the reading limit
// is reached. The time is checked between readings, so a slow reading can carry the drain past the
// limit.
void PerchAppCntlr::clearDeviceBtnStatus() {
    const double start = perch::Clock::instance().secondsSince1970();
    std::uint32_t btnStatus = PERCH_BUTTON_NONE;
    std::uint32_t usbLocID = 0;
    std::int32_t status = PERCH_CONNECTION_USABLE;
    for (int reading = 0;; ++reading) {
        status = PerchApp_Utility::dsButtonStatusCheck(&btnStatus, &usbLocID);
        if (btnStatus == PERCH_BUTTON_NONE)
            break;
        if (perch::Clock::instance().secondsSince1970() - start > kDrainSeconds)
            break;
        if (reading == kDrainLastReading)
            break;
    }
    // Keeps the last connection status but no press, whichever way the loop ended. A press still
    // reported at the next tick therefore differs from the kept reading and is acted on.
    mConnectErr = status;
    mButtonStatus = PERCH_BUTTON_NONE;
}

void PerchAppCntlr::checkConnectStatus(QTimer*) {
    // Ticks belong to the default mode: none acts while an alert or a wait for a reply runs.
    if (!perch::RunLoopMode::isDefault())
        return;
    if (!isValidWatchingDeviceBtn())
        return;
    std::uint32_t btnStatus = PERCH_BUTTON_NONE;
    std::uint32_t usbLocID = 0;
    const std::int32_t status = PerchApp_Utility::dsButtonStatusCheck(&btnStatus, &usbLocID);
    checkScannerAction(status, btnStatus);
}

// Compares the reading with the kept one and does at most one thing. An open application is told
// of the change, releases included. Otherwise a press launches it, and so does a scanner going
// from unusable to usable when mStartingAppPlugInScn is set.
void PerchAppCntlr::checkScannerAction(std::int32_t connectStatus, std::uint32_t btnStatus) {
    if (connectStatus == mConnectErr && btnStatus == mButtonStatus)
        return;
    const std::int32_t previous = mConnectErr;
    if (mOpenAppStatus)
        transConnectInfo(static_cast<std::int16_t>(connectStatus), btnStatus, mOpenAppStatus);
    else if (btnStatus != PERCH_BUTTON_NONE)
        launchMainApp();
    else if (mStartingAppPlugInScn && previous == PERCH_CONNECTION_UNUSABLE &&
             connectStatus == PERCH_CONNECTION_USABLE)
        launchMainApp();
    // Kept only after the action. A failed launch stays in showAlert until the box is closed;
    // ticks return early meanwhile, so the old reading kept until then does not cause a second
    // launch.
    mConnectErr = connectStatus;
    mButtonStatus = btnStatus;
    // Runs for button changes too, and after any alert has closed. mStatusItem must exist before
    // the first change arrives.
    mStatusItem->setImage(perch::NamedImage::imageNamed(statusIconName(connectStatus)));
}

bool PerchAppCntlr::launchMainApp() {
    if (mOpenAppStatus)
        return true;
    const QString path = PerchApp_Utility::getMainAppPath();
    using OpenResult = perch::Workspace::OpenResult;
    OpenResult result = OpenResult::Failed;
    if (!path.isEmpty()) {
        // The timer is stopped before the application is opened and started again only on failure.
        // With an empty path it is not touched, so polling goes on as it was.
        terminateTimer();
        result = perch::Workspace::shared().openApplication(path);
        if (result == OpenResult::Failed)
            runTimer();
    }
    const bool opened = result != OpenResult::Failed;
    if (result == OpenResult::Started) {
        qCInfo(lcLaunch).noquote() << "started the main application" << path;
    } else if (result == OpenResult::AlreadyRunning) {
        qCInfo(lcLaunch).noquote()
            << "the main application runs or is starting; not started again:" << path;
    } else {
        qCWarning(lcLaunch).noquote()
            << "cannot start the main application:" << launchProblem(path);
        showAlert();
    }
    return opened;
}

std::int32_t PerchAppCntlr::showAlert() {
    const QString appName = stringByDeletingPathExtension(
        PerchApp_Utility::stringFromInfoDict(QStringLiteral("QMMainAppName")));
    if (perch::Application* app = perch::Application::shared())
        app->activateIgnoringOtherApps(true);
    // A message box needs a QApplication, so without one the method leaves before any widget is
    // made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kAlertNotMade;

    const QString error = perch::localizedText(QStringLiteral("Error"));
    QMessageBox alert(QMessageBox::Critical, error, error);
    alert.setInformativeText(
        perch::formatWithString(perch::localizedText(QStringLiteral("Err_Message")), appName));
    QPushButton* ok =
        alert.addButton(perch::localizedText(QStringLiteral("OK")), QMessageBox::AcceptRole);
    alert.setDefaultButton(ok);
    // Covers the whole of exec(): checkConnectStatus tests for the default mode and returns while
    // this scope lasts.
    perch::RunLoopMode::ModalScope modal;
    alert.exec();
    return alert.clickedButton() == ok ? kAlertDefaultReturn : 0;
}
