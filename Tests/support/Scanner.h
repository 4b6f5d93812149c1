#pragma once

#include <QString>

#include <cstdint>

namespace perch::test {

// Sets the simulated scanner's state, in the state file the simulated data source reads.
void setScanner(std::int32_t connection, std::uint32_t button);
// Removes the state file: the simulated scanner reads as unplugged.
void unplugScanner();

// Points the agent at the build's folder of data sources (the simulated one among them), or at
// folder; a controller that has already loaded its data source keeps it.
void useDataSources(const QString& folder = QStringLiteral(PERCH_DATA_SOURCES));

} // namespace perch::test
