/*
 * Steers the simulated scanner through the state file and the data source variable;
 * perch::sim::stateFilePath() is asked again on each call, so the place is not remembered between
 * calls.
 */
#include "Scanner.h"

#include "SimulatorState.h"

#include <QFile>

#include <cstdlib>

namespace perch::test {

void setScanner(std::int32_t connection, std::uint32_t button) {
    std::string error;
    perch::sim::writeStateFile(perch::sim::stateFilePath(), {connection, button}, error);
}

void unplugScanner() { QFile::remove(QString::fromStdString(perch::sim::stateFilePath())); }

void useDataSources(const QString& folder) {
    setenv("PERCH_DATA_SOURCES_DIR", folder.toLocal8Bit().constData(), 1);
}

} // namespace perch::test
