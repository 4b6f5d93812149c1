#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// One request to a desktop portal, answered by the Response signal of the Request object whose
// path the caller made known beforehand (handle_token).
namespace perchscan::destinations {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Listens on path for the portal's Response, once; done(true) when it says the request was done
// or the user closed it, done(false) when it failed or did not come within a minute, or when
// end(false) is called first (the request itself failed). Deletes itself once it has answered.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QString path, std::function<void(bool)> done, QObject* parent);

    void end(bool handed);

private slots:
    // 0: done, 1: the user closed it, 2: it failed.
    void response(uint code, const QVariantMap& results);

private:
    const QString mPath;
    const std::function<void(bool)> mDone;
    bool mEnded = false;
};

} // namespace perchscan::destinations
