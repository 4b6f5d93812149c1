// The agent's version panel in a program of its own, for tests on a real display. It runs in the
// agent's bundle (its program is linked there), fills the panel as the agent does and obeys one
// command a line on standard input:
//   open   runs the panel's openVersionPanel
//   state  changes nothing
// Each command is answered, after the work already due has run, with one line:
//   <visible 0|1> <window id> <W key presses seen>\t<name>\t<version>\t<copyright>
// The program ends at the end of its input.
#include "agent/MainAppLocator.h"
#include "agent/VersionPanelSource.h"
#include "panel/VersionPanel.h"
#include "platform/system/Application.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class Probe : public QObject {
public:
    explicit Probe(perch::Application& application) : QObject(&application), mApp(application) {
        mPanel.window().installEventFilter(this);
        mPanel.awakeFromNib();
        connect(&mInput, &QSocketNotifier::activated, this, &Probe::readCommands);
    }

protected:
    // Counts the key presses of W that reach the panel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_W)
            ++mWPresses;
        return QObject::eventFilter(watched, event);
    }

private:
    void readCommands() {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            mInput.setEnabled(false);
            mApp.terminate();
            return;
        }
        mPending.append(buffer, count);
        for (qsizetype end; (end = mPending.indexOf('\n')) >= 0;) {
            const QByteArray command = mPending.left(end).trimmed();
            mPending.remove(0, end + 1);
            if (command == "open")
                mPanel.openVersionPanel();
            // After the zero-delay work that is already due, such as a hiding after Ctrl+W.
            QTimer::singleShot(0, this, &Probe::answer);
        }
    }

    static QString text(const QLabel* field) { return field ? field->text() : QString(); }

    void answer() {
        PerchApp_AboutWindow& window = mPanel.window();
        const bool visible = window.isVisible();
        const QString line = QStringLiteral("%1 %2 %3\t%4\t%5\t%6\n")
                                 .arg(visible ? 1 : 0)
                                 .arg(visible ? window.winId() : 0)
                                 .arg(mWPresses)
                                 .arg(text(window.nameField()), text(window.versionField()),
                                      text(window.copyrightField()));
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }

    perch::Application& mApp;
    // The locator of the bundle the probe runs in, as the agent has it.
    const perch::agent::MainAppLocator mLocator = perch::agent::MainAppLocator::forRunningProgram();
    perch::panel::VersionPanel mPanel{versionPanelSource(mLocator)};
    QSocketNotifier mInput{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray mPending;
    int mWPresses = 0;
};

} // namespace

int main(int argc, char** argv) {
    return perch::Application::run(argc, argv, [](perch::Application& app) {
        new Probe(app);
        return true;
    });
}
