/*
 * Waits for one portal answer and passes it on once, whether the Response signal, the timeout or
 * the caller's end() comes first.
 */
#include "PerchScan/destinations/PortalRequest.h"

#include <QDBusConnection>
#include <QTimer>

namespace perchscan::destinations {
namespace {

constexpr int kResponsePatienceMs = 60 * 1000;
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequest::PortalRequest(QString path, std::function<void(bool)> done, QObject* parent)
    : QObject(parent), mPath(std::move(path)), mDone(std::move(done)) {
    // Subscribed in the constructor, so a caller that creates the request before sending its call
    // cannot miss a quick answer.
    QDBusConnection::sessionBus().connect(kPortalService, mPath, kRequestInterface,
                                          QStringLiteral("Response"), this,
                                          SLOT(response(uint, QVariantMap)));
    QTimer::singleShot(kResponsePatienceMs, this, [this] { end(false); });
}

void PortalRequest::end(bool handed) {
    if (mEnded)
        return;
    // Set before mDone runs, so a later or nested end() does nothing.
    mEnded = true;
    QDBusConnection::sessionBus().disconnect(kPortalService, mPath, kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(response(uint, QVariantMap)));
    mDone(handed);
    // Deferred, because end() may be running in a handler of this object.
    deleteLater();
}

void PortalRequest::response(uint code, const QVariantMap&) { end(code != 2); }

} // namespace perchscan::destinations
