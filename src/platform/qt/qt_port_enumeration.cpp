// LoadComPortTable (ports.hpp) for the GUI on Windows: the ports Qt finds, each at its own number
// (COM10 to COM12 included), then the overrides of $KORVAN_PORTS (the --port-map option). The
// build uses it on Windows only; on POSIX the device files decide (posix/port_enumeration.cpp).
#include <QSerialPortInfo>
#include <QtGlobal>

#include "ports.hpp"

namespace korvan::platform {

// Windows names its ports itself; there is no second name.
std::string StableNameOf(const std::string& /*device*/) { return {}; }
std::string StableLinkOf(const std::string& /*device*/) { return {}; }

serial::ComPortTable LoadComPortTable(std::vector<std::string>* rejected, std::vector<std::string>*) {
    std::vector<std::string> names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) names.push_back(port.portName().toStdString());
    return ComPortTableOfPortNames(names, qEnvironmentVariable("KORVAN_PORTS").toStdString(), rejected);
}

}  // namespace korvan::platform
