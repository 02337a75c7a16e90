#pragma once
// The serial component on QSerialPort, for real ports in the GUI (Linux and Windows).
#include <QObject>
#include <functional>
#include <string>

#include "adapter_follower.hpp"
#include "serial/serial_port.hpp"

class QSerialPort;

namespace korvan::platform {

class QtSerialPort : public QObject, public serial::SerialPort {
    Q_OBJECT
public:
    // `resolveDevice` turns a COM number into the device to open ("" when there is none).
    QtSerialPort(serial::Scheduler& scheduler, std::function<std::string(int)> resolveDevice,
                 QObject* parent = nullptr);
    ~QtSerialPort() override;

    std::string deviceName() const override;
    // The device file is there (on Windows the open decides: true). Once the device was opened,
    // its stable name is what must be there (see AdapterFollower).
    bool devicePresent() const;

protected:
    serial::OpenResult openDevice() override;
    void closeDevice() override;
    void writeDevice(std::span<const std::uint8_t> bytes) override;
    void applyLineSettings() override;
    void discardDeviceInput() override;
    void readDeviceNow() override;

private:
    void configure();
    void onReadyRead();
    void onError();

    std::function<std::string(int)> resolveDevice_;
    AdapterFollower follower_;
    QSerialPort* port_;
};

}  // namespace korvan::platform
