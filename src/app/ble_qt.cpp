// The relay link's central on Qt Bluetooth. Qt discovers through QBluetoothDeviceDiscoveryAgent
// and connects through QLowEnergyController; both live on the monitor thread, which runs a local
// event loop for every wait, each with a time limit, so a stuck peripheral costs one cycle.

#include "app/ble_central.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QEventLoop>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>

#include <map>

namespace app::ble {

using utils::Error;

namespace {

constexpr std::chrono::milliseconds WAIT_LIMIT { 10'000 };

// Runs a local event loop until `done` returns true after an event, or the time limit passes.
// `arm` connects the signals that may finish the wait to the loop's quit slot.
template<class Arm, class Done>
bool wait_until(Arm&& arm, Done&& done, std::chrono::milliseconds limit = WAIT_LIMIT)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    arm(loop);
    timer.start(limit);
    while (!done() && timer.isActive())
        loop.exec();
    return done();
}

QString seconds(std::chrono::milliseconds ms) { return QString::number(ms.count() / 1000.0); }

class QtPeripheral final : public Peripheral {
public:
    explicit QtPeripheral(QBluetoothDeviceInfo info) : m_info(std::move(info)) {}

    void update(const QBluetoothDeviceInfo& info) { m_info = info; }

    std::expected<std::optional<PeripheralProperties>, Error> properties() override
    {
        PeripheralProperties p;
        if (!m_info.name().isEmpty())
            p.local_name = m_info.name();
        return p;
    }

    std::expected<bool, Error> is_connected() override
    {
        if (!m_controller)
            return false;
        const auto state = m_controller->state();
        return state == QLowEnergyController::ConnectedState || state == QLowEnergyController::DiscoveringState
            || state == QLowEnergyController::DiscoveredState;
    }

    std::expected<void, Error> connect() override
    {
        m_services.clear();
        m_controller.reset(QLowEnergyController::createCentral(m_info));
        if (!m_controller)
            return std::unexpected(Error(QStringLiteral("cannot create a connection to the peripheral")));
        bool failed = false;
        QObject::connect(m_controller.get(), &QLowEnergyController::errorOccurred, m_controller.get(),
                         [&failed](QLowEnergyController::Error) { failed = true; });
        m_controller->connectToDevice();
        const bool ok = wait_until(
            [&](QEventLoop& loop) {
                QObject::connect(m_controller.get(), &QLowEnergyController::connected, &loop, &QEventLoop::quit);
                QObject::connect(m_controller.get(), &QLowEnergyController::errorOccurred, &loop, &QEventLoop::quit);
            },
            [&] { return failed || m_controller->state() == QLowEnergyController::ConnectedState; });
        QObject::disconnect(m_controller.get(), &QLowEnergyController::errorOccurred, nullptr, nullptr);
        if (failed)
            return std::unexpected(Error(QStringLiteral("connection failed: ") + m_controller->errorString()));
        if (!ok)
            return std::unexpected(Error(QStringLiteral("no connection within %1 seconds").arg(seconds(WAIT_LIMIT))));
        return {};
    }

    std::expected<void, Error> discover_services() override
    {
        if (!m_controller)
            return std::unexpected(Error(QStringLiteral("not connected")));
        m_controller->discoverServices();
        const bool ok = wait_until(
            [&](QEventLoop& loop) {
                QObject::connect(m_controller.get(), &QLowEnergyController::discoveryFinished, &loop, &QEventLoop::quit);
                QObject::connect(m_controller.get(), &QLowEnergyController::errorOccurred, &loop, &QEventLoop::quit);
            },
            [&] {
                return m_controller->state() == QLowEnergyController::DiscoveredState
                    || m_controller->error() != QLowEnergyController::NoError;
            });
        if (m_controller->error() != QLowEnergyController::NoError)
            return std::unexpected(Error(QStringLiteral("service discovery failed: ") + m_controller->errorString()));
        if (!ok)
            return std::unexpected(Error(QStringLiteral("no services within %1 seconds").arg(seconds(WAIT_LIMIT))));

        m_services.clear();
        for (const QBluetoothUuid& uuid : m_controller->services()) {
            std::unique_ptr<QLowEnergyService> service(m_controller->createServiceObject(uuid));
            if (!service)
                continue;
            service->discoverDetails();
            wait_until(
                [&](QEventLoop& loop) {
                    QObject::connect(service.get(), &QLowEnergyService::stateChanged, &loop, &QEventLoop::quit);
                    QObject::connect(service.get(), &QLowEnergyService::errorOccurred, &loop, &QEventLoop::quit);
                },
                [&] {
                    return service->state() == QLowEnergyService::RemoteServiceDiscovered
                        || service->error() != QLowEnergyService::NoError;
                });
            m_services.push_back(std::move(service));
        }
        return {};
    }

    std::vector<ServiceInfo> services() override
    {
        std::vector<ServiceInfo> out;
        for (const auto& service : m_services) {
            ServiceInfo info { service->serviceUuid(), {} };
            for (const QLowEnergyCharacteristic& c : service->characteristics())
                info.characteristics.push_back(c.uuid());
            out.push_back(std::move(info));
        }
        return out;
    }

    std::expected<void, Error> write(const QUuid& service_uuid, const QUuid& characteristic_uuid,
                                     const QByteArray& payload) override
    {
        for (const auto& service : m_services) {
            if (QUuid(service->serviceUuid()) != service_uuid)
                continue;
            const QLowEnergyCharacteristic c = service->characteristic(QBluetoothUuid(characteristic_uuid));
            if (!c.isValid())
                continue;
            bool written = false;
            bool failed = false;
            QMetaObject::Connection on_written = QObject::connect(
                service.get(), &QLowEnergyService::characteristicWritten, service.get(),
                [&](const QLowEnergyCharacteristic& ch, const QByteArray&) { written = written || ch.uuid() == c.uuid(); });
            QMetaObject::Connection on_error = QObject::connect(service.get(), &QLowEnergyService::errorOccurred,
                                                                service.get(), [&](auto) { failed = true; });
            service->writeCharacteristic(c, payload, QLowEnergyService::WriteWithResponse);
            const bool ok = wait_until(
                [&](QEventLoop& loop) {
                    QObject::connect(service.get(), &QLowEnergyService::characteristicWritten, &loop, &QEventLoop::quit);
                    QObject::connect(service.get(), &QLowEnergyService::errorOccurred, &loop, &QEventLoop::quit);
                },
                [&] { return written || failed; });
            QObject::disconnect(on_written);
            QObject::disconnect(on_error);
            if (failed)
                return std::unexpected(Error(QStringLiteral("write failed: error %1").arg(int(service->error()))));
            if (!ok)
                return std::unexpected(Error(QStringLiteral("no acknowledgement within %1 seconds").arg(seconds(WAIT_LIMIT))));
            return {};
        }
        return std::unexpected(Error(QStringLiteral("characteristic not found")));
    }

private:
    QBluetoothDeviceInfo m_info;
    std::unique_ptr<QLowEnergyController> m_controller;
    std::vector<std::unique_ptr<QLowEnergyService>> m_services;
};

class QtAdapter final : public Adapter {
public:
    explicit QtAdapter(const QBluetoothAddress& address) : m_agent(address) { m_agent.setLowEnergyDiscoveryTimeout(0); }

    std::expected<void, Error> start_scan() override
    {
        // One scan runs for the life of the process; a later call finds it running.
        if (m_agent.isActive())
            return {};
        m_agent.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        if (m_agent.error() != QBluetoothDeviceDiscoveryAgent::NoError)
            return std::unexpected(Error(QStringLiteral("cannot start scanning: ") + m_agent.errorString()));
        return {};
    }

    std::expected<std::vector<PeripheralHandle>, Error> peripherals() override
    {
        std::vector<PeripheralHandle> out;
        for (const QBluetoothDeviceInfo& info : m_agent.discoveredDevices()) {
            const QString key = info.address().isNull() ? info.deviceUuid().toString() : info.address().toString();
            auto& known = m_known[key];
            if (!known)
                known = std::make_shared<QtPeripheral>(info);
            else
                static_cast<QtPeripheral&>(*known).update(info);
            out.push_back(known);
        }
        return out;
    }

private:
    QBluetoothDeviceDiscoveryAgent m_agent;
    std::map<QString, PeripheralHandle> m_known;
};

class QtManager final : public Manager {
public:
    std::expected<std::vector<std::shared_ptr<Adapter>>, Error> adapters() override
    {
        std::vector<std::shared_ptr<Adapter>> out;
        for (const QBluetoothHostInfo& host : QBluetoothLocalDevice::allDevices()) {
            auto& adapter = m_adapters[host.address().toString()];
            if (!adapter)
                adapter = std::make_shared<QtAdapter>(host.address());
            out.push_back(adapter);
        }
        return out;
    }

private:
    std::map<QString, std::shared_ptr<Adapter>> m_adapters;
};

class QtCentral final : public Central {
public:
    std::shared_ptr<Manager> create_manager() override
    {
        if (!m_manager)
            m_manager = std::make_shared<QtManager>();
        return m_manager;
    }

    void sleep(std::chrono::milliseconds duration) override
    {
        // The scan is served by this thread's events, so the wait keeps them flowing.
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    std::shared_ptr<Manager> m_manager;
};

} // namespace

std::shared_ptr<Central> make_qt_central() { return std::make_shared<QtCentral>(); }

} // namespace app::ble
