#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class PerchAppCntlr;

// The agent's read-only diagnostics interface, beside the event contract on the agent's bus
// connection: object kObjectPath, interface kInterface, one method GetStatus() -> a{sv} that
// answers what the controller sees (docs/shipping-the-agent.md lists the entries). It changes
// nothing and never sends an event.
class AgentDiagnostics : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.perch.Agent1.Diagnostics")

public:
    static inline const QString kObjectPath = QStringLiteral("/org/perch/Agent");
    static inline const QString kInterface = QStringLiteral("org.perch.Agent1.Diagnostics");

    // Exports the interface on the session bus for controller, for the life of this object.
    // registered() tells whether the export took.
    explicit AgentDiagnostics(PerchAppCntlr* controller);
    ~AgentDiagnostics() override;

    bool registered() const { return mRegistered; }

    // What the controller sees now; empty when it has gone.
    QVariantMap status() const;

public slots:
    Q_SCRIPTABLE QVariantMap GetStatus() const { return status(); }

private:
    QPointer<PerchAppCntlr> mController;
    bool mRegistered = false;
};
