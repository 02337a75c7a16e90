/*
 * Builds the user-facing texts for a serial port that cannot be opened, one function per failure.
 * Each joins the device or COM name given by the caller with fixed Chinese text. The two shared
 * tails in the anonymous namespace keep the plug-in advice and the dialout advice worded the same
 * wherever they appear.
 */
#include "protocol/port_messages.hpp"

namespace korvan::msg {
namespace {

constexpr const char* kPlugIn = "请检查转接器是否已插上";
constexpr const char* kJoinDialout = "请将用户加入 dialout 组 (sudo usermod -aG dialout $USER) 后重新登录";

}  // namespace

std::string PortHasNoDevice(const std::string& com) {
    // The COM name appears twice: once as the subject, and once as the left side of the example
    // mapping, so the user sees the exact form to write in the config file or variable.
    return com + " 没有对应的串行设备, " + kPlugIn + " (也可以在 ~/.config/korvan/ports.conf 或 $KORVAN_PORTS 中指定, 例如 " +
           com + "=/dev/ttyUSB0)";
}

std::string PortDeviceMissing(const std::string& device) { return device + " 不存在, " + kPlugIn; }

std::string PortPermissionDenied(const std::string& device) {
    return "没有权限打开 " + device + ": " + kJoinDialout;
}

std::string PortInUse(const std::string& device) { return device + " 已被其它程序使用"; }

std::string PortPermissionDeniedOrInUse(const std::string& device) {
    // Both causes are named because the caller cannot tell them apart, and the dialout advice is
    // marked as Linux-only.
    return "无法打开 " + device + ": 没有权限或已被其它程序使用; 在 Linux 上" + kJoinDialout;
}

std::string PortNotSerial(const std::string& device) { return device + " 不是串行端口"; }

std::string PortBaudRateUnsupported(const std::string& device, int baudRate) {
    return device + ": 不支持传输速度 " + std::to_string(baudRate);
}

std::string PortLineSettingsRefused(const std::string& device, const std::string& reason) {
    return device + ": 无法设定通讯参数: " + reason;
}

std::string PortOpenFailed(const std::string& device, const std::string& reason) {
    return "无法打开 " + device + ": " + reason;
}

}  // namespace korvan::msg
