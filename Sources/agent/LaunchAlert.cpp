/*
 * Tells the user that the main application could not be started, in a message box that blocks the
 * caller until it is closed. The agent is brought to the front first, and the texts come from its
 * own bundle.
 */
#include "agent/LaunchAlert.h"

#include "agent/MainAppLocator.h"
#include "agent/PerchApp_Utility.h"
#include "platform/system/Application.h"
#include "platform/system/RunLoopMode.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/TextFormat.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace perch::agent {

namespace {

// The answer of the alert's default button.
constexpr std::int32_t kAlertDefaultReturn = 1;
constexpr std::int32_t kAlertNotMade = -2;

} // namespace

std::int32_t showAlert(const MainAppLocator& locator) {
    const QString appName =
        stringByDeletingPathExtension(locator.stringFromInfoDict(QStringLiteral("QMMainAppName")));
    if (Application* app = Application::shared())
        app->activateIgnoringOtherApps(true);
    // Qt widgets need a QApplication; with a plain core application, or none, the box must not be
    // constructed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kAlertNotMade;

    const Bundle* own = locator.ownBundle();
    const QString error = localizedText(QStringLiteral("Error"), own);
    QMessageBox alert(QMessageBox::Critical, error, error);
    alert.setInformativeText(
        formatWithString(localizedText(QStringLiteral("Err_Message"), own), appName));
    QPushButton* ok =
        alert.addButton(localizedText(QStringLiteral("OK"), own), QMessageBox::AcceptRole);
    alert.setDefaultButton(ok);
    // Must be in place before exec(), whose event loop keeps delivering timer ticks; it ends when
    // the function returns.
    RunLoopMode::ModalScope modal;
    alert.exec();
    return alert.clickedButton() == ok ? kAlertDefaultReturn : 0;
}

} // namespace perch::agent
