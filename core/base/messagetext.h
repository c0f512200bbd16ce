#pragma once

#include <string>

namespace clipvane {

// The application title: the caption of every message box and of the main
// window, and the program's name on the task bar.
inline constexpr const char* kApplicationTitle = "Clipvane 1.0";

// The exception report's period: one is appended when the last character's
// code lies above that of the period, so texts ending in "." or ")" stay as
// they are. Every window front end reports the same way.
inline std::string WithReportPeriod(const std::string& message)
{
    if (!message.empty() &&
        static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

} // namespace clipvane
