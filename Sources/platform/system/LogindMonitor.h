#pragma once

#include <QObject>

namespace perch {

// The machine's sleep, wake and power-off as logind announces them on the system bus.
class LogindMonitor : public QObject {
    Q_OBJECT

public:
    explicit LogindMonitor(QObject* parent = nullptr);

signals:
    void willSleep();
    void didWake();
    void willPowerOff();

private slots:
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);
};

} // namespace perch
