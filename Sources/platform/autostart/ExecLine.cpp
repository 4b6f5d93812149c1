/*
 * Quotes a program for an Exec line and finds the program in such a line again. execProgram undoes
 * the two layers in the reverse order of quoteExecArgument: the shell split removes quotes and
 * backslashes, then the field-code pass turns "%%" into "%". resolveProgram makes an absolute path
 * of the word found.
 */
#include "platform/autostart/ExecLine.h"

#include <glib.h>

namespace perch {
namespace {

// The word with field codes removed and "%%" read as "%"; nullopt when it held field codes and
// nothing else, so that the caller drops it.
std::optional<std::string> expandFieldCodes(std::string_view word) {
    std::string out;
    bool hadFieldCode = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
        } else if (i + 1 < word.size() && word[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            // Skips the letter after the percent sign whatever it is, so "a%fb" becomes "ab". A
            // single "%" at the end of the word is dropped as well.
            hadFieldCode = true;
            ++i;
        }
    }
    if (hadFieldCode && out.empty())
        return std::nullopt;
    return out;
}

} // namespace

std::string quoteExecArgument(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        // The path /opt/a$b% is written as "/opt/a\$b%%", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        else if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> execProgram(const std::string& exec) {
    // c_str() would end at a NUL byte and hide the rest of the line from the parser.
    if (exec.find('\0') != std::string::npos)
        return std::nullopt;
    g_auto(GStrv) words = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), nullptr, &words, nullptr))
        return std::nullopt;
    // Words of field codes alone are passed over, but an empty quoted word ends the search with
    // nullopt: it stands in the program's place and names nothing.
    for (char** word = words; *word; ++word)
        if (auto expanded = expandFieldCodes(*word))
            return expanded->empty() ? std::nullopt : expanded;
    return std::nullopt;
}

std::optional<std::string> resolveProgram(const std::string& program) {
    if (program.empty() || program.find('\0') != std::string::npos)
        return std::nullopt;
    // An absolute path is returned without looking whether the file exists, so an entry whose
    // program is gone still gets its URL.
    if (program.front() == '/')
        return program;
    if (program.find('/') != std::string::npos)
        return std::nullopt;
    g_autofree char* found = g_find_program_in_path(program.c_str());
    if (!found || found[0] != '/')
        return std::nullopt;
    return std::string(found);
}

} // namespace perch
