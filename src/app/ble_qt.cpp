// The relay link's central on Qt Bluetooth. Qt discovers through QBluetoothDeviceDiscoveryAgent
// and connects through QLowEnergyController; both live on the monitor thread, which runs a local
// event loop for every wait. Each wait ends at the central's time limit or when shutdown is
// requested, so a stuck peripheral costs one cycle and never holds up the close. It is a module
// of its own, loaded with the first relay command (ble_qt_link.cpp), so that starting the program
// does not load Qt Bluetooth and the libraries it pulls in.

#include "app/ble_central.h"

#include "utils/event_wait.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>

namespace app::ble {

using utils::Error;
using utils::WaitOutcome;

namespace {

using Policy = std::shared_ptr<const WaitPolicy>;

// Told when the system refuses the program the radio.
void (*refused)() = nullptr;

// Waits under the policy; an error names what did not happen in time.
std::expected<void, Error> wait(const Policy& policy, const std::function<void(QEventLoop&)>& arm,
                                const std::function<bool()>& done, const QString& what)
{
    // Limit and stop token are read from the shared policy at the start of each wait, so a change
    // made through set_waits applies from the next wait on. Done means only that the predicate
    // held; where it also accepts errors, the caller must still tell success from failure.
    switch (utils::wait_for_events(arm, done, policy->limit, policy->stop)) {
    case WaitOutcome::Done:
        return {};
    case WaitOutcome::Stopped:
        return std::unexpected(Error(QStringLiteral("stopped by shutdown")));
    case WaitOutcome::TimedOut:
        break;
    }
    // Dividing by 1000.0 keeps fractions: a limit of 10000 ms gives "no connection within 10
    // seconds", and 2500 ms gives 2.5.
    return std::unexpected(Error(QStringLiteral("no %1 within %2 seconds").arg(what).arg(policy->limit.count() / 1000.0)));
}

// One device from a scan, and later the link to it. Building it touches no radio: connect()
// creates the controller, discover_services() fills m_services, and services() and write() work
// from that list, so they have to be called in that order. Destroying the object drops the
// controller and with it the connection.
class QtPeripheral final : public Peripheral {
public:
    QtPeripheral(QBluetoothDeviceInfo info, Policy policy) : m_info(std::move(info)), m_policy(std::move(policy)) {}

    std::expected<std::optional<PeripheralProperties>, Error> properties() override
    {
        PeripheralProperties p;
        // An empty name is reported as no name at all, so look_for_relay skips the device.
        if (!m_info.name().isEmpty())
            p.local_name = m_info.name();
        return p;
    }

    std::expected<bool, Error> is_connected() override
    {
        if (!m_controller)
            return false;
        const auto state = m_controller->state();
        // Discovery moves the controller on from ConnectedState, and it rests in DiscoveredState
        // afterwards. Testing for ConnectedState alone would make every ready link look lost and
        // cause a new scan for each command.
        return state == QLowEnergyController::ConnectedState || state == QLowEnergyController::DiscoveringState
            || state == QLowEnergyController::DiscoveredState;
    }

    std::expected<void, Error> connect() override
    {
        // The service objects belong to the old controller's connection, so they go before it is
        // replaced.
        m_services.clear();
        m_controller.reset(QLowEnergyController::createCentral(m_info));
        if (!m_controller)
            return std::unexpected(Error(QStringLiteral("cannot create a connection to the peripheral")));
        QLowEnergyController* c = m_controller.get();
        c->connectToDevice();
        auto waited = wait(
            m_policy,
            [c](QEventLoop& loop) {
                // The loop is the receiver, so these connections vanish with it and need no
                // disconnect. Both outcomes quit it, which lets a failed connection end the wait
                // before the time limit.
                QObject::connect(c, &QLowEnergyController::connected, &loop, &QEventLoop::quit);
                QObject::connect(c, &QLowEnergyController::errorOccurred, &loop, &QEventLoop::quit);
            },
            [c] { return c->error() != QLowEnergyController::NoError || c->state() == QLowEnergyController::ConnectedState; },
            QStringLiteral("connection"));
        if (!waited)
            return waited;
        // The wait also ends as Done on an error, so success is decided here.
        if (c->error() != QLowEnergyController::NoError)
            return std::unexpected(Error(QStringLiteral("connection failed: ") + c->errorString()));
        return {};
    }

    std::expected<void, Error> discover_services() override
    {
        QLowEnergyController* c = m_controller.get();
        if (!c)
            return std::unexpected(Error(QStringLiteral("not connected")));
        // Emptied first and filled only at the end, so a discovery that fails halfway leaves no
        // services rather than a partial list.
        m_services.clear();
        c->discoverServices();
        auto waited = wait(
            m_policy,
            [c](QEventLoop& loop) {
                QObject::connect(c, &QLowEnergyController::discoveryFinished, &loop, &QEventLoop::quit);
                QObject::connect(c, &QLowEnergyController::errorOccurred, &loop, &QEventLoop::quit);
                // Without this signal, and the UnconnectedState test below, a link lost during
                // discovery could hold the wait until its limit.
                QObject::connect(c, &QLowEnergyController::disconnected, &loop, &QEventLoop::quit);
            },
            [c] {
                return c->state() == QLowEnergyController::DiscoveredState || c->error() != QLowEnergyController::NoError
                    || c->state() == QLowEnergyController::UnconnectedState;
            },
            QStringLiteral("services"));
        if (!waited)
            return waited;
        if (c->state() != QLowEnergyController::DiscoveredState)
            return std::unexpected(Error(QStringLiteral("service discovery failed: ") + c->errorString()));

        // The details of each service: its characteristics, without reading any value (nothing
        // read is used, and a read that is never answered would hold the link up).
        std::vector<std::unique_ptr<QLowEnergyService>> services;
        for (const QBluetoothUuid& uuid : c->services()) {
            std::unique_ptr<QLowEnergyService> service(c->createServiceObject(uuid));
            // Qt gives null when it cannot make an object for the service; the others are still
            // usable.
            if (!service)
                continue;
            QLowEnergyService* sv = service.get();
            sv->discoverDetails(QLowEnergyService::SkipValueDiscovery);
            // Each service gets a full wait of its own. With a 10 s limit and three services,
            // discovery can take about 40 s at worst: one wait for the list and three for the
            // details.
            auto details = wait(
                m_policy,
                [sv](QEventLoop& loop) {
                    QObject::connect(sv, &QLowEnergyService::stateChanged, &loop, &QEventLoop::quit);
                    QObject::connect(sv, &QLowEnergyService::errorOccurred, &loop, &QEventLoop::quit);
                },
                [sv] {
                    return sv->state() == QLowEnergyService::RemoteServiceDiscovered || sv->error() != QLowEnergyService::NoError
                        || sv->state() == QLowEnergyService::InvalidService;
                },
                QStringLiteral("service details"));
            if (!details)
                return details;
            // An error or an invalid service ends the wait too; only this state means that the
            // characteristics are known.
            if (sv->state() != QLowEnergyService::RemoteServiceDiscovered)
                return std::unexpected(Error(QStringLiteral("service details failed: error %1").arg(int(sv->error()))));
            services.push_back(std::move(service));
        }
        m_services = std::move(services);
        return {};
    }

    std::vector<ServiceInfo> services() override
    {
        // The result holds copies of the UUIDs only, so it stays valid when m_services changes. It
        // is empty until discovery has succeeded.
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
            // An invalid characteristic means this service does not have it; another service with
            // the same UUID may.
            if (!c.isValid())
                continue;
            QLowEnergyService* sv = service.get();
            bool written = false;
            bool failed = false;
            // Both handlers are connected before the write starts, so an error raised during the
            // call itself is not missed. They also come before the loop's own connections: Qt runs
            // slots in the order of connection, so the flags are set by the time the loop is told
            // to quit. An acknowledgement for another characteristic leaves written false.
            const QMetaObject::Connection on_written = QObject::connect(
                sv, &QLowEnergyService::characteristicWritten, sv,
                [&](const QLowEnergyCharacteristic& ch, const QByteArray&) { written = written || ch.uuid() == c.uuid(); });
            const QMetaObject::Connection on_error
                = QObject::connect(sv, &QLowEnergyService::errorOccurred, sv, [&](auto) { failed = true; });
            sv->writeCharacteristic(c, payload, QLowEnergyService::WriteWithResponse);
            auto waited = wait(
                m_policy,
                [sv](QEventLoop& loop) {
                    QObject::connect(sv, &QLowEnergyService::characteristicWritten, &loop, &QEventLoop::quit);
                    QObject::connect(sv, &QLowEnergyService::errorOccurred, &loop, &QEventLoop::quit);
                },
                [&] { return written || failed; }, QStringLiteral("acknowledgement"));
            // The handlers refer to local variables, while the service outlives this call. They
            // must be removed on every path, a timeout included, or a late acknowledgement would
            // write to variables that no longer exist.
            QObject::disconnect(on_written);
            QObject::disconnect(on_error);
            if (!waited)
                return waited;
            if (failed)
                return std::unexpected(Error(QStringLiteral("write failed: error %1").arg(int(sv->error()))));
            return {};
        }
        // Also the answer when discover_services() has not succeeded, since the list is then
        // empty.
        return std::unexpected(Error(QStringLiteral("characteristic not found")));
    }

private:
    QBluetoothDeviceInfo m_info;
    Policy m_policy;
    std::unique_ptr<QLowEnergyController> m_controller;
    // Declared after m_controller, and so destroyed before it, the same order that connect()
    // keeps.
    std::vector<std::unique_ptr<QLowEnergyService>> m_services;
};

// Runs one scan at a time: start_scan() creates the agent, and peripherals() reads what it found
// and discards it. The agent's existence is what marks a scan as running.
class QtAdapter final : public Adapter {
public:
    QtAdapter(const QBluetoothAddress& address, Policy policy) : m_address(address), m_policy(std::move(policy)) {}

    std::expected<void, Error> start_scan() override
    {
        // A new agent for every look, so that nothing seen before it is reported again.
        m_agent = std::make_unique<QBluetoothDeviceDiscoveryAgent>(m_address);
        // Zero removes the agent's own time limit, so the scan is still running when peripherals()
        // stops it, whatever settle time the caller chose.
        m_agent->setLowEnergyDiscoveryTimeout(0);
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
            if (m_agent->error() == QBluetoothDeviceDiscoveryAgent::MissingPermissionsError && refused)
                refused();
            // The text is copied out before the agent that supplies it is destroyed.
            const QString text = m_agent->errorString();
            m_agent.reset();
            return std::unexpected(Error(QStringLiteral("cannot start scanning: ") + text));
        }
        return {};
    }

    std::expected<std::vector<PeripheralHandle>, Error> peripherals() override
    {
        if (!m_agent)
            return std::unexpected(Error(QStringLiteral("no scan is running")));
        std::vector<PeripheralHandle> out;
        // Each peripheral takes its own copy of the device info, so it outlives the agent dropped
        // below. No connection is opened yet.
        for (const QBluetoothDeviceInfo& info : m_agent->discoveredDevices())
            out.push_back(std::make_shared<QtPeripheral>(info, m_policy));
        m_agent->stop();
        // A second call without a new start_scan() therefore fails with "no scan is running".
        m_agent.reset();
        return out;
    }

private:
    QBluetoothAddress m_address;
    Policy m_policy;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> m_agent;
};

class QtManager final : public Manager {
public:
    explicit QtManager(Policy policy) : m_policy(std::move(policy)) {}

    std::expected<std::vector<std::shared_ptr<Adapter>>, Error> adapters() override
    {
        std::vector<std::shared_ptr<Adapter>> out;
        // Builds new adapters on each call, so a scan belongs to the adapter object it was started
        // on. Without Bluetooth hardware the list is empty, which the caller turns into an error.
        for (const QBluetoothHostInfo& host : QBluetoothLocalDevice::allDevices())
            out.push_back(std::make_shared<QtAdapter>(host.address(), m_policy));
        return out;
    }

private:
    Policy m_policy;
};

class QtCentral final : public Central {
public:
    std::shared_ptr<Manager> create_manager() override
    {
        // Made on first use and then kept. It receives the shared policy object, not a copy, and
        // set_waits() assigns into that object, so adapters and peripherals made earlier follow
        // later changes.
        if (!m_manager)
            m_manager = std::make_shared<QtManager>(waits());
        return m_manager;
    }

    bool sleep(std::chrono::milliseconds duration) override
    {
        // The scan is served by this thread's events, so the wait keeps them flowing.
        return utils::sleep_with_events(duration, waits()->stop);
    }

private:
    std::shared_ptr<Manager> m_manager;
};

} // namespace

} // namespace app::ble

// Looked up by this exact name in ble_qt_link.cpp and cast there to the Make type, so no compiler
// checks that the two signatures agree: change both together. The central starts with the default
// policy, and make_qt_central sets the real one right after.
extern "C" Q_DECL_EXPORT void attentivore_make_qt_central(std::shared_ptr<app::ble::Central>* central, void (*on_refused)())
{
    app::ble::refused = on_refused;
    *central = std::make_shared<app::ble::QtCentral>();
}
