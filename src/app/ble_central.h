#pragma once

// The Bluetooth LE central as the relay link uses it: a few blocking operations, each with its
// own time limit in the real implementation. The program uses the Qt Bluetooth central; tests use
// a scripted fake behind the same interface.

#include "utils/error.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace app::ble {

struct PeripheralProperties {
    std::optional<QString> local_name;
};

struct ServiceInfo {
    QUuid uuid;
    std::vector<QUuid> characteristics;
};

class Peripheral {
public:
    virtual ~Peripheral() = default;
    virtual std::expected<std::optional<PeripheralProperties>, utils::Error> properties() = 0;
    virtual std::expected<bool, utils::Error> is_connected() = 0;
    virtual std::expected<void, utils::Error> connect() = 0;
    virtual std::expected<void, utils::Error> discover_services() = 0;
    virtual std::vector<ServiceInfo> services() = 0;
    // Writes with response: succeeds once the peripheral has acknowledged.
    virtual std::expected<void, utils::Error> write(const QUuid& service, const QUuid& characteristic,
                                                    const QByteArray& payload) = 0;
};

// A shared reference: copies address the same connection.
using PeripheralHandle = std::shared_ptr<Peripheral>;

class Adapter {
public:
    virtual ~Adapter() = default;
    // Starts scanning for all peripherals; the scan keeps running afterwards.
    virtual std::expected<void, utils::Error> start_scan() = 0;
    // The peripherals discovered so far.
    virtual std::expected<std::vector<PeripheralHandle>, utils::Error> peripherals() = 0;
};

class Manager {
public:
    virtual ~Manager() = default;
    virtual std::expected<std::vector<std::shared_ptr<Adapter>>, utils::Error> adapters() = 0;
};

class Central {
public:
    virtual ~Central() = default;
    virtual std::shared_ptr<Manager> create_manager() = 0;
    // Waits while the radio keeps working (the scan settle time).
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The Qt Bluetooth central (CoreBluetooth on macOS, BlueZ on Linux). One manager and one
// running scan serve the whole process.
std::shared_ptr<Central> make_qt_central();

} // namespace app::ble
