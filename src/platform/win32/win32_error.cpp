/*
 * Turns a Win32 error code into the system's message text, trims trailing line ends, spaces and
 * full stops, and falls back to "error N" when FormatMessageA yields nothing.
 */
#include "win32/win32_error.hpp"

#include <windows.h>

namespace korvan::platform {

std::string Win32ErrorText(unsigned long error) {
    char buffer[512];
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                          buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

}  // namespace korvan::platform
