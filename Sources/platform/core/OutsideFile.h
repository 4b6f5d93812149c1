#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace perch {

// The contents of a file that another program controls, read safely: only a regular file (a fifo
// or a device in its place could block or never end), opened without blocking and without
// following it into a terminal, of at most maxBytes bytes. nullopt when the path is empty, names
// anything else, cannot be read, or holds more than maxBytes (also when it grew while read).
std::optional<std::string> readOutsideFile(const std::string& path, std::size_t maxBytes);

// The same for a name inside an open folder (openat), so that the folder cannot be swapped
// between listing it and reading one of its files.
std::optional<std::string> readOutsideFileAt(int dirFd, const char* name, std::size_t maxBytes);

// Opens such a file for reading as readOutsideFile does (without blocking, without taking a
// terminal, closed in programs started later): the descriptor, or -1. For a caller that looks at
// the open file (fstat) before it reads it with readOutsideFile(fd, ...).
int openOutsideFile(const std::string& path);
// The contents of a file opened with openOutsideFile (fd stays open), on the same terms.
std::optional<std::string> readOutsideFile(int fd, std::size_t maxBytes);

// The first bytes of such a file, at most maxBytes of them however long the file is: enough to
// tell its type. nullopt when the path is empty, names anything but a regular file or cannot be
// read.
std::optional<std::string> readOutsideFileHead(const std::string& path, std::size_t maxBytes);

} // namespace perch
