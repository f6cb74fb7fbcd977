#pragma once

// What one monitor cycle asks of the outside world. The program wires the real probes,
// screenshot, AI check and relay (system_probes.cpp); tests wire fakes.

#include "platform/presence.h"
#include "utils/error.h"
#include "utils/stop.h"
#include "utils/system.h"

#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace app::monitor {

class Probes {
public:
    virtual ~Probes() = default;
    virtual std::expected<utils::system::FrontApp, utils::Error> active_app_name() = 0;
    virtual std::optional<QString> browser_url(const QString& app) = 0;
    // Whether the browser's page waits for the student's answer to the system's question (macOS's
    // Automation prompt is open): such a cycle changes nothing.
    virtual bool page_consent_pending(const QString& /*app*/) { return false; }
    virtual std::expected<void, utils::Error> capture_screenshot(const QString& path) = 0;
    virtual std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) = 0;
    // What keeps the AI check from being sent, asked before anything is captured; none: ready.
    virtual std::optional<utils::Error> ai_not_ready() { return std::nullopt; }
    // Sends "ON" or "OFF" to the relay and waits for it; the outcome is not needed.
    virtual void send_ble_command(const QString& command) = 0;
    // When monitoring ends: a light left ON goes OFF, and the relay link is let go.
    virtual void release_relay() = 0;
    // Whether anybody is there (asked at the start of each cycle); none: always there.
    virtual platform::presence::Source* presence() { return nullptr; }
};

// The real probes: the front application and page, screen capture, the AI service and the relay;
// each wait ends when `stop` is requested.
std::unique_ptr<Probes> make_system_probes(utils::StopToken stop);

} // namespace app::monitor
