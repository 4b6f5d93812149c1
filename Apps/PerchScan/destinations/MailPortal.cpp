#include "PerchScan/destinations/MailPortal.h"

#include "PerchScan/destinations/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

namespace perchscan::destinations {
namespace {

// The Request object the portal answers on: its path is made of our unique name and a token we
// choose, so that we listen before we ask.
QString requestPath(const QString& token) {
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(u'.', u'_');
    return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

void composeInMailPortal(const QStringList& files, QObject* context,
                         std::function<void(bool handed)> handed) {
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QList<QDBusUnixFileDescriptor> attachments;
    for (const QString& file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            handed(false);
            return;
        }
        attachments << QDBusUnixFileDescriptor(fd); // keeps a copy of its own
        ::close(fd);
    }
    const QString token = QStringLiteral("perchscan%1").arg(QRandomGenerator::global()->generate());
    auto* request = new PortalRequest(requestPath(token), std::move(handed), context);
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Email"),
        QStringLiteral("ComposeEmail"));
    call << QString() // no parent window
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("attachment_fds"), QVariant::fromValue(attachments)}};
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), request);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request,
                     [request = request](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         if (reply.isError())
                             request->end(false); // no portal, or one without mail
                     });
}

} // namespace perchscan::destinations
