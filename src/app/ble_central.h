#pragma once

// The Bluetooth LE central as the relay link uses it: a few blocking operations, each bounded by
// the central's wait policy (a time limit and a stop request) in the real implementation. The
// program uses the Qt Bluetooth central; tests use a scripted fake behind the same interface.

#include "utils/error.h"
#include "utils/stop.h"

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
    // Starts a fresh look for all peripherals; nothing seen by an earlier look is kept.
    virtual std::expected<void, utils::Error> start_scan() = 0;
    // The peripherals seen since the look started; the look ends here.
    virtual std::expected<std::vector<PeripheralHandle>, utils::Error> peripherals() = 0;
};

class Manager {
public:
    virtual ~Manager() = default;
    virtual std::expected<std::vector<std::shared_ptr<Adapter>>, utils::Error> adapters() = 0;
};

// How long each wait of the central may take, and the request that ends every wait at once.
struct WaitPolicy {
    std::chrono::milliseconds limit { 10'000 };
    utils::StopToken stop;
};

class Central {
public:
    virtual ~Central() = default;
    virtual std::shared_ptr<Manager> create_manager() = 0;
    // Waits while the radio keeps working (the scan settle time); false when a stop cut it short.
    virtual bool sleep(std::chrono::milliseconds duration) = 0;

    // The policy for the waits from now on; every object of this central reads it at each wait.
    void set_waits(WaitPolicy policy) { *m_waits = std::move(policy); }
    std::shared_ptr<const WaitPolicy> waits() const { return m_waits; }

private:
    std::shared_ptr<WaitPolicy> m_waits = std::make_shared<WaitPolicy>();
};

// The Qt Bluetooth central (CoreBluetooth on macOS, BlueZ on Linux). One manager serves the
// process; each look for the relay is a fresh low-energy scan that is stopped when read.
std::shared_ptr<Central> make_qt_central(WaitPolicy waits = {});

} // namespace app::ble
