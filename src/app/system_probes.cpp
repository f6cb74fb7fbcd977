#include "app/ble.h"
#include "app/probes.h"
#include "utils/ai.h"
#include "utils/screenshot.h"

namespace app::monitor {

namespace {

// The real outside world of a monitor cycle.
class SystemProbes final : public Probes {
public:
    explicit SystemProbes(utils::StopToken stop) : m_stop(std::move(stop)) {}

    // The browser's page is read from the window the same cycle found in front.
    std::expected<utils::system::FrontApp, utils::Error> active_app_name() override
    {
        auto app = utils::system::get_front_app(m_stop);
        m_window = app ? app->window : platform::FrontWindow {};
        return app;
    }
    std::optional<QString> browser_url(const QString& app) override { return utils::system::get_browser_url(app, m_window, m_stop); }
    bool page_consent_pending(const QString& app) override { return utils::system::page_consent_pending(app); }
    std::expected<void, utils::Error> capture_screenshot(const QString& path) override
    {
        return utils::screenshot::capture_screenshot(path);
    }
    std::optional<utils::Error> ai_not_ready() override { return utils::ai::setup_problem(); }
    std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) override
    {
        return utils::ai::query_ai_for_schoolwork(path, utils::ai::REQUEST_TIME_LIMIT, m_stop);
    }
    void send_ble_command(const QString& command) override
    {
        if (!m_central)
            m_central = ble::make_qt_central(ble::WaitPolicy { ble::WaitPolicy {}.limit, m_stop });
        (void)ble::send_ble_command(*m_central, command);
    }
    void release_relay() override
    {
        if (m_central)
            ble::switch_off_and_release(*m_central);
        m_central.reset();
    }
    // Made at the first cycle, when the toolkit (which the system bus needs) has started.
    platform::presence::Source* presence() override
    {
        if (!m_presence) {
            m_presence = platform::presence::system_source();
            platform::presence::remember_in_use(m_presence->in_use());
        }
        return m_presence.get();
    }

private:
    utils::StopToken m_stop;
    platform::FrontWindow m_window;
    std::shared_ptr<ble::Central> m_central;
    std::unique_ptr<platform::presence::Source> m_presence;
};

} // namespace

std::unique_ptr<Probes> make_system_probes(utils::StopToken stop) { return std::make_unique<SystemProbes>(std::move(stop)); }

} // namespace app::monitor
