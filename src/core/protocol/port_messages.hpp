#pragma once
// What the user reads when a serial port cannot be opened, shared by every serial layer (termios,
// QSerialPort). Each text names the device and, where there is one, the fix; like the rest of the
// interface they are Chinese.
#include <string>

namespace korvan::msg {

// No device has this COM number: `com` is "COM4".
std::string PortHasNoDevice(const std::string& com);
// `device` names the port as the user knows it, e.g. "COM2 (/dev/ttyUSB1)" or a path.
std::string PortDeviceMissing(const std::string& device);
std::string PortPermissionDenied(const std::string& device);
std::string PortInUse(const std::string& device);
// The platform cannot tell the two apart.
std::string PortPermissionDeniedOrInUse(const std::string& device);
std::string PortNotSerial(const std::string& device);
std::string PortBaudRateUnsupported(const std::string& device, int baudRate);
std::string PortLineSettingsRefused(const std::string& device, const std::string& reason);
// Any other failure, with the system's own reason.
std::string PortOpenFailed(const std::string& device, const std::string& reason);

}  // namespace korvan::msg
