// What was last seen of each permission, for every system.
#include "platform/permissions.h"

#include <array>
#include <mutex>

namespace platform {

namespace {

constexpr std::size_t COUNT = std::size_t(Permission::Notifications) + 1;

struct States {
    std::mutex mutex;
    std::array<State, COUNT> seen {};
    QStringList browsers;
};

States& states()
{
    static States s;
    return s;
}

} // namespace

const PermissionInfo* info(Permission permission)
{
    for (const PermissionInfo& p : permissions_used())
        if (p.id == permission)
            return &p;
    return nullptr;
}

std::optional<Permission> browser_permission(const QString& app_name)
{
    if (app_name == QLatin1StringView("safari"))
        return Permission::Safari;
    if (app_name == QLatin1StringView("google chrome"))
        return Permission::Chrome;
    if (app_name == QLatin1StringView("brave browser"))
        return Permission::Brave;
    if (app_name == QLatin1StringView("firefox"))
        return Permission::Firefox;
    return std::nullopt;
}

void record(Permission permission, State state)
{
    std::lock_guard guard(states().mutex);
    states().seen[std::size_t(permission)] = state;
}

State state(Permission permission)
{
    State seen;
    {
        std::lock_guard guard(states().mutex);
        seen = states().seen[std::size_t(permission)];
    }
    const PermissionInfo* p = info(permission);
    if ((!p || !p->asked) && seen != State::Refused && seen != State::AskedRestart)
        return State::NotNeeded;
    return seen;
}

QString state_text(State state)
{
    switch (state) {
    case State::NotAsked: return QStringLiteral("not asked yet");
    case State::Allowed: return QStringLiteral("allowed");
    case State::Refused: return QStringLiteral("refused");
    case State::NotNeeded: return QStringLiteral("not needed here");
    case State::AskedRestart: return QStringLiteral("asked: takes effect after a restart");
    }
    return {};
}

Access screen_access_of(bool allowed, bool first_asked_in_this_run)
{
    return allowed ? Access::Granted : first_asked_in_this_run ? Access::Asked : Access::Denied;
}

QString browser_shown_as(const QString& window_app)
{
    // As the browsers name themselves, whatever their windows' class says.
    static const std::pair<const char*, const char*> KNOWN[] = {
        { "chromium", "Chromium" }, { "chromium-browser", "Chromium" }, { "org.chromium.chromium", "Chromium" },
        { "google-chrome", "Google Chrome" }, { "google-chrome-stable", "Google Chrome" }, { "firefox", "Firefox" },
        { "firefox-esr", "Firefox ESR" }, { "org.mozilla.firefox", "Firefox" }, { "brave-browser", "Brave" },
        { "microsoft-edge", "Microsoft Edge" }, { "vivaldi", "Vivaldi" }, { "vivaldi-stable", "Vivaldi" },
    };
    const QString name = window_app.trimmed();
    for (const auto& [raw, shown] : KNOWN)
        if (name.compare(QLatin1StringView(raw), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(shown);
    return name.isEmpty() ? name : name.front().toUpper() + name.mid(1);
}

void saw_pages_of(const QString& browser)
{
    const QString shown = browser_shown_as(browser);
    std::lock_guard guard(states().mutex);
    if (!shown.isEmpty() && !states().browsers.contains(shown))
        states().browsers << shown;
}

QStringList browsers_seen()
{
    std::lock_guard guard(states().mutex);
    return states().browsers;
}

void reset_states_for_tests()
{
    std::lock_guard guard(states().mutex);
    states().seen.fill(State::NotAsked);
    states().browsers.clear();
}

} // namespace platform
