#pragma once

#include <QByteArray>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <vector>

namespace perch::test {

// The desktop's mail portal on the test's own session bus (org.freedesktop.portal.Email of
// org.freedesktop.portal.Desktop): it keeps the bytes of each file attached, read from the
// descriptors it was sent, and answers each request with its Response.
class MailPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
    // False when the name or the object cannot be had.
    bool start();
    ~MailPortal() override;

    // The attachments of each mail composed, in order.
    const std::vector<std::vector<QByteArray>>& mails() const { return mMails; }

public slots:
    QDBusObjectPath ComposeEmail(const QString& parentWindow, const QVariantMap& options,
                                 const QDBusMessage& message);

private:
    std::vector<std::vector<QByteArray>> mMails;
    bool mStarted = false;
};

} // namespace perch::test
