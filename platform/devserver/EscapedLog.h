#pragma once

#include <string>
#include <string_view>

namespace devserver {

// The server's log lines on standard error, one line each whatever a client
// sent: control characters (C0, DEL and the C1 range in UTF-8) are written as
// escapes (\n, \t, \x1b, \u0085) and a backslash as \\, so text from a client
// can neither forge a line nor drive the terminal.
class EscapedLog {
public:
    // Routes the platform log through escape() to standard error.
    static void install();
    static std::string escape(std::string_view text);
};

}  // namespace devserver
