#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Desktop notifications over org.freedesktop.Notifications: where a document went, with "Open"
// and "Show in folder" actions where the server offers actions, or why a job failed. The calls
// never block: a server that the bus first has to start, or that does not answer, holds up
// nothing.
class Notifier : public QObject {
    Q_OBJECT
public:
    explicit Notifier(QObject* parent = nullptr);

    // Shows summary and body; with a file, the actions open it or show its folder. undelivered
    // is called when no notification server took it.
    void notify(const QString& summary, const QString& body, const QString& file,
                std::function<void()> undelivered);
    // Whether a notification is on its way, or one with actions is still shown, whose actions
    // PerchScan must stay for.
    bool busy() const { return mPending > 0 || mWaitingId != 0; }

signals:
    // Nothing is on its way any more and no notification with actions is shown.
    void idle();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    void send(const QString& summary, const QString& body, const QString& file, bool actions,
              std::function<void()> undelivered);
    void settle();

    int mPending = 0;
    uint mWaitingId = 0;
    QString mFile;
};
