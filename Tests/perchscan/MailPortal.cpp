/*
 * Stands in for the desktop portal's email service on the session bus and keeps what it is asked
 * to mail. After start() has claimed the service name and object path, each ComposeEmail call
 * stores its attachments' bytes in mMails and returns a request path. The Response signal follows
 * on that path from the event loop, so the loop must be running.
 */
#include "MailPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QTimer>

#include <unistd.h>

namespace perch::test {
namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A passed descriptor shares its file offset with the sender's, which may stand at the end after
// writing, hence the rewind before reading.
QByteArray readAll(int fd) {
    QByteArray bytes;
    char block[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        bytes.append(block, got);
    return bytes;
}
} // namespace

bool MailPortal::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    mStarted = bus.registerService(kService) &&
               bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
    return mStarted;
}

MailPortal::~MailPortal() {
    if (!mStarted)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kPath);
    bus.unregisterService(kService);
}

QDBusObjectPath MailPortal::ComposeEmail(const QString&, const QVariantMap& options,
                                         const QDBusMessage& message) {
    QList<QDBusUnixFileDescriptor> descriptors;
    // Inside a variant map the descriptor array arrives still marshalled, so it is streamed out by
    // hand.
    options.value(QStringLiteral("attachment_fds")).value<QDBusArgument>() >> descriptors;
    std::vector<QByteArray> attachments;
    for (const QDBusUnixFileDescriptor& descriptor : descriptors)
        attachments.push_back(readAll(descriptor.fileDescriptor()));
    mMails.push_back(std::move(attachments));
    // A sender ":1.42" becomes "1_42", as object paths allow neither colons nor dots.
    QString sender = message.service().mid(1);
    sender.replace(u'.', u'_');
    const QString request = kPath + QStringLiteral("/request/") + sender + u'/' +
                            options.value(QStringLiteral("handle_token")).toString();
    // Deferred so that the method's reply leaves before the signal.
    QTimer::singleShot(0, this, [request] {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0u << QVariantMap();
        QDBusConnection::sessionBus().send(response);
    });
    return QDBusObjectPath(request);
}

} // namespace perch::test
