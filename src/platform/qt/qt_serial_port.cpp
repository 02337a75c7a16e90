#include "qt/qt_serial_port.hpp"

#include <QFileInfo>
#include <QSerialPort>

#include "ports.hpp"
#include "protocol/port_messages.hpp"

namespace korvan::platform {

QtSerialPort::QtSerialPort(serial::Scheduler& scheduler, std::function<std::string(int)> resolveDevice,
                           QObject* parent)
    : QObject(parent), serial::SerialPort(scheduler), resolveDevice_(std::move(resolveDevice)),
      follower_(&StableLinkOf), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort() {
    if (port_->isOpen()) port_->close();
}

std::string QtSerialPort::deviceName() const { return resolveDevice_ ? resolveDevice_(comNumber()) : std::string(); }

// A device file on POSIX; Windows port names are no files there, so the open decides.
bool QtSerialPort::devicePresent() const {
#ifdef Q_OS_WIN
    return true;
#else
    const std::string device = deviceName();
    return !device.empty() && QFileInfo::exists(QString::fromStdString(follower_.pathToOpen(device)));
#endif
}

serial::OpenResult QtSerialPort::openDevice() {
    const std::string device = deviceName();
    const std::string com = "COM" + std::to_string(comNumber());
    if (device.empty()) return {false, msg::PortHasNoDevice(com)};
    port_->setPortName(QString::fromStdString(follower_.pathToOpen(device)));
    configure();
    if (!port_->open(QIODevice::ReadWrite)) {
        const std::string name = com + " (" + device + ")";
        std::string message;
        switch (port_->error()) {
        case QSerialPort::PermissionError: message = msg::PortPermissionDeniedOrInUse(name); break;
        case QSerialPort::DeviceNotFoundError: message = msg::PortDeviceMissing(name); break;
        default: message = msg::PortOpenFailed(name, port_->errorString().toStdString()); break;
        }
        port_->clearError();
        return {false, message};
    }
    follower_.opened(device);
    configure();  // some drivers only take the settings once open
    port_->clear(QSerialPort::AllDirections);  // nothing queued before the open is a reply to us
    return {true, {}};
}

void QtSerialPort::closeDevice() {
    if (port_->isOpen()) port_->close();
}

void QtSerialPort::writeDevice(std::span<const std::uint8_t> bytes) {
    if (!port_->isOpen()) return;
    const qint64 written = port_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // QSerialPort buffers what it takes: anything less than the whole request is a failed write.
    if (written != static_cast<qint64>(bytes.size()))
        reportDeviceError(deviceName() + ": " + port_->errorString().toStdString());
}

void QtSerialPort::discardDeviceInput() {
    if (port_->isOpen()) port_->clear(QSerialPort::Input);
}

void QtSerialPort::readDeviceNow() {
    if (port_->isOpen() && port_->bytesAvailable() > 0) onReadyRead();
}

void QtSerialPort::applyLineSettings() { configure(); }

void QtSerialPort::configure() {
    const auto& line = lineSettings();
    port_->setBaudRate(line.baudRate);
    port_->setDataBits(line.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port_->setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setParity(line.parity == protocol::Parity::Even  ? QSerialPort::EvenParity
                     : line.parity == protocol::Parity::Odd ? QSerialPort::OddParity
                                                          : QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal refuses some settings (7 bits, parity); the bytes flow regardless.
    port_->clearError();
}

void QtSerialPort::onReadyRead() {
    const QByteArray data = port_->readAll();
    receive(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                          static_cast<std::size_t>(data.size())));
}

void QtSerialPort::onError() {
    const auto error = port_->error();
    // A failed open is reported by openDevice(), which reads the error itself.
    if (error == QSerialPort::NoError || !port_->isOpen()) return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError) {
        // The device went away (cable pulled): stop touching it; the logic sees time-outs until it closes.
        reportDeviceError(deviceName() + ": " + port_->errorString().toStdString());
        port_->close();
    }
    port_->clearError();
}

}  // namespace korvan::platform
