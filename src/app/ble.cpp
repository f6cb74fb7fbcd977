/*
 * Finds the relay over Bluetooth LE, keeps one link to it in a cache and writes ON or OFF through
 * that link. A command first asks for the cached peripheral, which is reused while it is
 * connected; otherwise a new scan replaces it, unless repeated misses have put the next scan off.
 * The cache mutex guards the handle, the last payload and the miss count, and is not held during
 * scans, connects or writes. At the end, the last payload decides whether a final OFF is owed.
 */
#include "app/ble.h"

#include "platform/permissions.h"
#include "utils/notices.h"
#include "utils/output.h"

namespace app::ble {

using utils::Error;
using utils::output::print_line;

BleClientCache& BLE_CLIENT()
{
    static BleClientCache cache;
    return cache;
}

namespace {
std::expected<std::optional<PeripheralHandle>, Error> look_for_relay(Central& central, BleClientCache& cache);
} // namespace

std::expected<std::optional<PeripheralHandle>, Error> get_persistent_ble_client(Central& central, BleClientCache& cache)
{
    std::optional<PeripheralHandle> cached;
    {
        std::lock_guard guard(cache.mutex);
        cached = cache.handle;
    }
    if (cached) {
        auto connected = (*cached)->is_connected();
        if (connected && *connected) {
            cache.set_state(RelayState::Connected);
            return cached;
        }
        // Only the local copy is dropped. The dead handle stays in the cache until a new link
        // replaces it, so later calls come through here again; that is why a NotFound state set by
        // failed looks is left alone.
        cached.reset();
        if (cache.state == RelayState::Connected)
            cache.set_state(RelayState::Unknown);
    }
    // After a few looks in vain, one look a minute.
    {
        std::lock_guard guard(cache.mutex);
        if (cache.misses >= MISSES_BEFORE_WAITING && cache.clock() < cache.next_look)
            return std::nullopt;
    }
    auto found = look_for_relay(central, cache);
    // Taken only after the look, because look_for_relay locks this same non-recursive mutex to
    // store the handle.
    std::lock_guard guard(cache.mutex);
    if (found && *found) {
        cache.misses = 0;
        cache.set_state(RelayState::Connected);
        return found;
    }
    // An error counts as a miss just like an empty look. Misses 1 and 2 allow another look on the
    // next call; miss 3 prints the line and puts the next look 60 s off. Later misses renew the
    // delay without printing, since the test is for equality.
    if (++cache.misses == MISSES_BEFORE_WAITING)
        print_line(QStringLiteral("Relay not found %1 times; looking again every %2 s").arg(MISSES_BEFORE_WAITING).arg(LOOK_AGAIN_EVERY.count()));
    if (cache.misses >= MISSES_BEFORE_WAITING) {
        cache.next_look = cache.clock() + LOOK_AGAIN_EVERY;
        cache.set_state(RelayState::NotFound);
    }
    return found;
}

namespace {

// One look: a scan, then the first peripheral whose name holds DEVICE_NAME, connected.
std::expected<std::optional<PeripheralHandle>, Error> look_for_relay(Central& central, BleClientCache& cache)
{
    print_line(QStringLiteral("Scanning for ") + DEVICE_NAME + QStringLiteral("..."));
    std::shared_ptr<Manager> manager = central.create_manager();
    auto adapters = manager->adapters();
    if (!adapters)
        return std::unexpected(adapters.error());
    if (adapters->empty())
        return std::unexpected(Error(QStringLiteral("No Bluetooth adapters found")));
    const std::shared_ptr<Adapter>& adapter = adapters->front();
    if (auto started = adapter->start_scan(); !started)
        return std::unexpected(started.error());

    if (!central.sleep(SCAN_SETTLE_TIME))
        return std::unexpected(Error(QStringLiteral("stopped by shutdown")));

    auto peripherals = adapter->peripherals();
    if (!peripherals)
        return std::unexpected(peripherals.error());
    for (const PeripheralHandle& peripheral : *peripherals) {
        auto props = peripheral->properties();
        if (!props)
            return std::unexpected(props.error());
        if (!*props || !(*props)->local_name)
            continue;
        const QString& name = *(*props)->local_name;
        // Only the peripheral's name is lowered, so DEVICE_NAME must stay in lower case:
        // "Attentivore-2" becomes "attentivore-2" and matches.
        if (!name.toLower().contains(DEVICE_NAME))
            continue;
        print_line(QStringLiteral("Found device: ") + name);
        // A failure here ends the look, even if another matching peripheral follows in the list.
        if (auto c = peripheral->connect(); !c)
            return std::unexpected(c.error());
        if (auto d = peripheral->discover_services(); !d)
            return std::unexpected(d.error());
        {
            std::lock_guard guard(cache.mutex);
            cache.handle = peripheral;
        }
        return peripheral;
    }
    print_line(QStringLiteral("Device ") + DEVICE_NAME + QStringLiteral(" not found"));
    return std::nullopt;
}

// Writes `payload` with response to the relay characteristic: nothing when the peripheral has no
// such characteristic, else the outcome of the write.
std::optional<std::expected<void, Error>> write_relay(Peripheral& peripheral, const QByteArray& payload, BleClientCache& cache)
{
    for (const ServiceInfo& service : peripheral.services()) {
        if (service.uuid != SERVICE_UUID)
            continue;
        for (const QUuid& characteristic : service.characteristics) {
            if (characteristic != CHARACTERISTIC_UUID)
                continue;
            {
                // Recorded before the write: if an ON is sent but its acknowledgement never
                // arrives, the light may be on, and switch_off_and_release must still find ON
                // here.
                std::lock_guard guard(cache.mutex);
                cache.last_payload = payload;
            }
            return peripheral.write(service.uuid, characteristic, payload);
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<void, Error> send_ble_command(Central& central, const QString& command, BleClientCache& cache)
{
    // Refused by the system: nothing to scan with until the user allows it (reported once). Read
    // each time: a grant given later in System Settings is recorded when the student comes back.
    if (platform::state(platform::Permission::Bluetooth) == platform::State::Refused) {
        cache.set_state(RelayState::Refused);
        return {};
    }
    auto client = get_persistent_ble_client(central, cache);
    // A failed look ends as success, like an absent relay; it has already been counted as a miss.
    if (!client || !*client)
        return {};
    const PeripheralHandle& peripheral = **client;

    const QString upper = command.toUpper();
    const QByteArray* payload = nullptr;
    QString done;
    if (upper == QLatin1StringView("ON")) {
        payload = &PAYLOAD_ON;
        done = QStringLiteral("Relay turned ON");
    } else if (upper == QLatin1StringView("OFF")) {
        payload = &PAYLOAD_OFF;
        done = QStringLiteral("Relay turned OFF");
    } else {
        print_line(QStringLiteral("Invalid command. Use 'ON' or 'OFF'"));
        return {};
    }

    auto written = write_relay(*peripheral, *payload, cache);
    if (!written)
        return {};
    if (!*written)
        return std::unexpected(written->error());
    print_line(done);
    return {};
}

void switch_off_and_release(Central& central, BleClientCache& cache)
{
    std::optional<PeripheralHandle> handle;
    QByteArray last;
    {
        std::lock_guard guard(cache.mutex);
        // The local copy keeps the link alive for the final write and gives it up when the
        // function returns, outside the lock.
        handle = std::exchange(cache.handle, std::nullopt);
        last = cache.last_payload;
    }
    if (cache.state == RelayState::Connected)
        cache.set_state(RelayState::Unknown);
    if (!handle || last != PAYLOAD_ON)
        return;
    auto connected = (*handle)->is_connected();
    if (!connected || !*connected)
        return;
    // This changes the policy object the peripheral already shares, so the new limit reaches the
    // existing link. The empty stop token replaces one that may already be triggered and would end
    // the wait for the acknowledgement at once.
    central.set_waits(WaitPolicy { FINAL_OFF_TIME_LIMIT, {} });
    if (auto written = write_relay(**handle, PAYLOAD_OFF, cache); written && *written)
        print_line(QStringLiteral("Relay turned OFF"));
}

} // namespace app::ble
