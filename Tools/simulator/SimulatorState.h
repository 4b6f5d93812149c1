#pragma once

#include <PerchDataSource.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The simulated scanner's state file, shared by the simulated data source (which reads it at
// every poll) and `perchctl scanner` (which writes it). The file is text, one key a line:
//
//   connection=<signed 32-bit decimal>
//   button=<unsigned 32-bit decimal>
//
// Both keys appear exactly once, in any order; empty lines are ignored. Anything else makes the
// file malformed, and a malformed, unreadable, oversized or missing file reads as unplugged.
namespace perch::sim {

struct ScannerState {
    std::int32_t connection = PERCH_CONNECTION_UNUSABLE;
    std::uint32_t button = PERCH_BUTTON_NONE;
    bool operator==(const ScannerState&) const = default;
};

inline constexpr ScannerState kUnplugged{};

// A file larger than this is not read: no well-formed state comes near it.
inline constexpr std::size_t kMaxStateFileSize = 256;

// The file name used when the environment names none.
inline constexpr std::string_view kStateFileName = "perch-simulator.state";

// Where the state lives: $PERCH_SIM_STATE; else $XDG_RUNTIME_DIR/perch-simulator.state; else
// the user's cache folder ($XDG_CACHE_HOME or $HOME/.cache). Empty when none of these is set.
std::string stateFilePath();

std::optional<ScannerState> parseState(std::string_view text);
std::string formatState(const ScannerState& state);

// The state held in the file at path, or kUnplugged. Never blocks: a FIFO or device at path
// reads as unplugged too.
ScannerState readStateFile(const std::string& path);

// Replaces the file at path with state in one step (a temporary file beside it, renamed into
// place), so that a reader sees either the old state or the new one. Makes the parent folder
// when it is missing. On failure answers false and says why in error.
bool writeStateFile(const std::string& path, const ScannerState& state, std::string& error);

} // namespace perch::sim
