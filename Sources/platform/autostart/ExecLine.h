#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perch {

// Exec lines of desktop entries, read and written as the Desktop Entry Specification says. The
// key-file escapes (\s, \n, \\ ...) are GKeyFile's business and are not handled here.

// One argument for an Exec line: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash and '%' doubled, so that no character of it reads as a field code or shell syntax.
std::string quoteExecArgument(std::string_view argument);

// The first word that an Exec line runs: the line split into words as a shell would
// (g_shell_parse_argv), words made only of field codes (%f, %U, ...) dropped, "%%" read as "%"
// and other field codes removed. nullopt when the line cannot be split or the first word left
// is empty or missing.
std::optional<std::string> execProgram(const std::string& exec);

// The absolute path of the program a word names: the word itself when absolute, the first match
// on PATH for a bare name (g_find_program_in_path). nullopt for a relative path, an empty word
// or a name not found.
std::optional<std::string> resolveProgram(const std::string& program);

} // namespace perch
