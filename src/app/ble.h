#pragma once

#include "app/ble_central.h"
#include "utils/wake.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace app::ble {

inline const QString DEVICE_NAME = QStringLiteral("attentivore");
inline const QUuid SERVICE_UUID = QUuid(QStringLiteral("81dd7550-5f8f-4458-b324-266f4e61c676"));
inline const QUuid CHARACTERISTIC_UUID = QUuid(QStringLiteral("ecef5e62-85d4-4e47-988a-217aa259885d"));
inline const QByteArray PAYLOAD_ON = QByteArrayLiteral("ON");
inline const QByteArray PAYLOAD_OFF = QByteArrayLiteral("OFF");
inline constexpr std::chrono::milliseconds SCAN_SETTLE_TIME { 2000 };

// What the student is told of the relay light: not looked for yet (or the link was lost and is
// being looked for again), connected, not found after a few looks (looked for once a minute), or
// Bluetooth refused by the system.
enum class RelayState { Unknown, Connected, NotFound, Refused };

// The cache of the connected peripheral: filled only after a successful connect and service
// discovery, never emptied.
struct BleClientCache {
    std::mutex mutex;
    std::optional<PeripheralHandle> handle;
    QByteArray last_payload; // the last payload written, or being written, through the link
    // Looks that found no relay, in a row; from MISSES_BEFORE_WAITING on, the next look waits
    // until `next_look` (a scan is seconds of radio: a student without the relay pays it once a
    // minute, not every cycle).
    int misses = 0;
    std::chrono::steady_clock::time_point next_look {};
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    // Read from any thread without the mutex; changed through set_state.
    std::atomic<RelayState> state { RelayState::Unknown };
    // Changes the state; a change is told to the dashboard, which draws it.
    void set_state(RelayState s)
    {
        if (state.exchange(s) != s)
            utils::wake::ring();
    }
};

inline constexpr int MISSES_BEFORE_WAITING = 3;
inline constexpr std::chrono::seconds LOOK_AGAIN_EVERY { 60 };

// How long the last "OFF" at shutdown may take.
inline constexpr std::chrono::milliseconds FINAL_OFF_TIME_LIMIT { 2000 };

// The process-wide cache, built on first use.
BleClientCache& BLE_CLIENT();

// A connected peripheral, nothing when none was found, or an error.
std::expected<std::optional<PeripheralHandle>, utils::Error>
get_persistent_ble_client(Central& central, BleClientCache& cache = BLE_CLIENT());

// Switches the relay: "ON" or "OFF" in any letter case.
std::expected<void, utils::Error> send_ble_command(Central& central, const QString& command,
                                                   BleClientCache& cache = BLE_CLIENT());

// At the end of monitoring: when the cached link is connected and its last command was "ON", the
// light is switched OFF (within FINAL_OFF_TIME_LIMIT, whatever stop was requested before); then
// the link is released, on the calling thread, which owns it.
void switch_off_and_release(Central& central, BleClientCache& cache = BLE_CLIENT());

} // namespace app::ble
