#include "qt/qt_serial_port.hpp"

#include <QSerialPort>

namespace korvan::platform {

QtSerialPort::QtSerialPort(serial::Scheduler& scheduler, std::function<std::string(int)> resolveDevice,
                           QObject* parent)
    : QObject(parent), serial::SerialPort(scheduler), resolveDevice_(std::move(resolveDevice)),
      port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort() {
    if (port_->isOpen()) port_->close();
}

std::string QtSerialPort::deviceName() const { return resolveDevice_ ? resolveDevice_(comNumber()) : std::string(); }

serial::OpenResult QtSerialPort::openDevice() {
    const std::string device = deviceName();
    const std::string com = "COM" + std::to_string(comNumber());
    if (device.empty()) return {false, com + ": no serial device is assigned to this port number"};
    port_->setPortName(QString::fromStdString(device));
    configure();
    if (!port_->open(QIODevice::ReadWrite)) {
        const auto error = port_->error();
        std::string message = com + " (" + device + "): ";
        if (error == QSerialPort::PermissionError)
            message += "permission denied or the port is in use by another program; on Linux add your user to "
                       "the dialout group (sudo usermod -aG dialout $USER) and log in again";
        else if (error == QSerialPort::DeviceNotFoundError)
            message += "the device does not exist; is the adapter plugged in?";
        else
            message += port_->errorString().toStdString();
        port_->clearError();
        return {false, message};
    }
    configure();  // some drivers only take the settings once open
    port_->clear(QSerialPort::AllDirections);  // nothing queued before the open is a reply to us
    return {true, {}};
}

void QtSerialPort::closeDevice() {
    if (port_->isOpen()) port_->close();
}

void QtSerialPort::writeDevice(std::span<const std::uint8_t> bytes) {
    if (!port_->isOpen()) return;
    port_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void QtSerialPort::applyLineSettings() { configure(); }

void QtSerialPort::configure() {
    const auto& line = lineSettings();
    port_->setBaudRate(line.baudRate);
    port_->setDataBits(line.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port_->setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setParity(line.parity == serial::Parity::Even  ? QSerialPort::EvenParity
                     : line.parity == serial::Parity::Odd ? QSerialPort::OddParity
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
    if (error == QSerialPort::NoError) return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError) {
        // The device went away (cable pulled): stop touching it; the logic sees time-outs until it closes.
        reportDeviceError(deviceName() + ": " + port_->errorString().toStdString());
        port_->close();
    }
    port_->clearError();
}

}  // namespace korvan::platform
