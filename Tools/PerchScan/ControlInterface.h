#pragma once

#include <QObject>

class AgentEvents;
class DataReplyDelay;
class QDBusConnection;

// PerchScan's control interface for tests and the demo: object /org/perch/PerchScan/Control,
// interface org.perch.PerchScan.Control1, on the connection that owns PerchScan's bus name.
class ControlInterface : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.perch.PerchScan.Control1")

public:
    static constexpr char kObjectPath[] = "/org/perch/PerchScan/Control";

    // agentEvents and dataReplyDelay must outlive this object.
    ControlInterface(AgentEvents& agentEvents, DataReplyDelay& dataReplyDelay,
                     QObject* parent = nullptr);

    // Exports the interface on bus; false when the path is taken.
    bool exportOn(QDBusConnection& bus);

public slots:
    // Sends the watch switch 'evCT'/'Timr' to the agent; answers the send's status.
    Q_SCRIPTABLE int SendWatchSwitch(int value);
    // Sends the connect event 'thZB'/'Cnct' to the agent; answers the send's status.
    Q_SCRIPTABLE int SendConnect(int button, int launchRequest);
    // Sends the status query 'evCT'/'CkSt' to the agent once this call has been answered, as a
    // main application that reports in late does (see PERCH_SCAN_STATUS_QUERY).
    Q_SCRIPTABLE void QueryStatus();
    // Answers the next 'Data' events (and one being held) ms milliseconds after they came;
    // -1 (any negative value): not until this is called again or the program quits.
    Q_SCRIPTABLE void SetDataReplyDelay(int ms);

private:
    AgentEvents& mAgentEvents;
    DataReplyDelay& mDataReplyDelay;
};
