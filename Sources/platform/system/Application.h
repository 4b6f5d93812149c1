#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace perch {

// A notification as the workspace and the application object deliver it.
struct Notification {
    std::optional<QVariantMap> userInfo;
};

// Receives the application's last call before the process ends.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillTerminate(const Notification& notification) = 0;
};

// The application object: runs the event loop, ends it through terminate() after telling the
// delegate, and turns SIGTERM and SIGINT from the session into the same terminate().
class Application : public QObject {
    Q_OBJECT

public:
    // The running application object; nullptr outside run().
    static Application* shared();

    // Creates the QApplication, calls load (the interface loader, which makes the delegate) and
    // runs the event loop; answers the exit status. When load answers false, the event loop is
    // not run and the status is 0.
    static int run(int argc, char** argv, const std::function<bool(Application&)>& load);

    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    void setDelegate(ApplicationDelegate* delegate) { mDelegate = delegate; }
    ApplicationDelegate* delegate() const { return mDelegate; }

    // Tells the delegate, then ends the event loop with status 0. Later calls do nothing.
    void terminate(QObject* sender = nullptr);
    bool isTerminating() const { return mTerminating; }

    // Raises the agent's windows over those of other programs, as far as the desktop allows.
    void activateIgnoringOtherApps(bool flag);

    // Routes SIGTERM and SIGINT to terminate().
    void installTerminationSignals();

private:
    ApplicationDelegate* mDelegate = nullptr;
    bool mTerminating = false;
    QSocketNotifier* mSignalNotifier = nullptr;
};

} // namespace perch

Q_DECLARE_METATYPE(perch::Notification)
