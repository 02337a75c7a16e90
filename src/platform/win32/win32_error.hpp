#pragma once
// What a Win32 error code means, for messages.
#include <string>

namespace korvan::platform {

// The system's text for a GetLastError() code, without the trailing line end ("error 1234"
// when the system has none).
std::string Win32ErrorText(unsigned long error);

}  // namespace korvan::platform
