#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace perch::test {

// A desktop's notification server on the test's own session bus (org.freedesktop.Notifications),
// offering actions; it keeps what it was asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };

    // False when the name or the object cannot be had.
    bool start();
    ~NotificationServer() override;

    const std::vector<Shown>& shown() const { return mShown; }
    // Tells the bus that notification id was closed by the user.
    void close(uint id);
    // Tells the bus that the user chose the action key of notification id.
    void invoke(uint id, const QString& key);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    std::vector<Shown> mShown;
    bool mStarted = false;
};

} // namespace perch::test
