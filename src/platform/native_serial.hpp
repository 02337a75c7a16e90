#pragma once
// The event loop and the serial port of a real device on the system the program is built for,
// for the command-line tools: termios and poll() on POSIX, Win32 handles on Windows. Both take a
// device name (a path such as /dev/ttyUSB0, or COM5) or a ComPortTable (ports.hpp), and both
// loops offer runUntil, quit, catchTerminationSignals and terminatedBy.
#include "ports.hpp"

#if defined(_WIN32)
#include "win32/event_loop.hpp"
#include "win32/win32_serial_port.hpp"

namespace korvan::platform {
using NativeEventLoop = Win32EventLoop;
using NativeSerialPort = Win32SerialPort;
}  // namespace korvan::platform
#else
#include "posix/event_loop.hpp"
#include "posix/termios_serial_port.hpp"

namespace korvan::platform {
using NativeEventLoop = PosixEventLoop;
using NativeSerialPort = TermiosSerialPort;
}  // namespace korvan::platform
#endif
