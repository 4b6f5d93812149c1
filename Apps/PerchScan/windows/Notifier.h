#pragma once

#include <QObject>
#include <QString>

// Desktop notifications over org.freedesktop.Notifications: where a document went, with "Open"
// and "Show in folder" actions where the server offers actions, or why a job failed.
class Notifier : public QObject {
    Q_OBJECT
public:
    explicit Notifier(QObject* parent = nullptr);

    // Shows summary and body; with a file, the actions open it or show its folder. False when
    // no notification server answers.
    bool notify(const QString& summary, const QString& body, const QString& file = {});
    // Whether a notification with actions is still shown, whose actions PerchScan must stay for.
    bool waitingForAction() const { return mWaitingId != 0; }

signals:
    // The notification with actions was closed or one of its actions chosen.
    void actionsDone();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    uint mWaitingId = 0;
    QString mFile;
};
