#include "platform/notify.h"
#include "platform/permissions.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::notifications {

namespace {

// Runs `f` on the main thread, later; dropped when the router is gone by then.
template <typename F>
void on_main(const std::weak_ptr<void>& alive, F f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [alive, f = std::move(f)]() mutable {
            if (!alive.expired())
                f();
        },
        Qt::QueuedConnection);
}

} // namespace

Router::Router(std::shared_ptr<Centre> centre, Send fallback, std::function<void(const QString& why)> fell_back)
{
    m_shared->centre = std::move(centre);
    m_shared->fallback = std::move(fallback);
    m_shared->fell_back = std::move(fell_back);
}

void Router::fall_back(const std::shared_ptr<Shared>& shared, const QString& why)
{
    if (shared->route == Route::Fallback)
        return;
    shared->route = Route::Fallback;
    record(Permission::Notifications, State::Refused);
    if (shared->fell_back)
        shared->fell_back(why);
    auto waiting = std::move(shared->waiting);
    shared->waiting.clear();
    for (const auto& [summary, body] : waiting)
        shared->fallback(summary, body);
}

void Router::post(const std::shared_ptr<Shared>& shared, const QString& summary, const QString& body)
{
    const std::weak_ptr<Shared> weak = shared;
    shared->centre->post(summary, body, [weak, summary, body](const QString& error) {
        on_main(weak, [weak, summary, body, error] {
            const auto shared = weak.lock();
            if (!shared)
                return;
            fall_back(shared, error);
            shared->fallback(summary, body);
        });
    });
}

void Router::send(const QString& summary, const QString& body)
{
    const std::shared_ptr<Shared>& shared = m_shared;
    switch (shared->route) {
    case Route::Centre:
        post(shared, summary, body);
        return;
    case Route::Fallback:
        shared->fallback(summary, body);
        return;
    case Route::Asking:
        shared->waiting.emplace_back(summary, body);
        if (shared->waiting.size() > WAITING_LIMIT)
            shared->waiting.pop_front();
        return;
    case Route::NotAsked:
        break;
    }
    if (const QString why = shared->centre ? shared->centre->unavailable() : QStringLiteral("there is no notification centre");
        !why.isEmpty()) {
        fall_back(shared, why);
        shared->fallback(summary, body);
        return;
    }
    shared->route = Route::Asking;
    shared->waiting.emplace_back(summary, body);
    const std::weak_ptr<Shared> weak = shared;
    shared->centre->request([weak](bool allowed, const QString& error) {
        on_main(weak, [weak, allowed, error] {
            const auto shared = weak.lock();
            if (!shared || shared->route != Route::Asking)
                return;
            if (!allowed) {
                fall_back(shared, error.isEmpty() ? QStringLiteral("they are turned off for Attentivore") : error);
                return;
            }
            shared->route = Route::Centre;
            record(Permission::Notifications, State::Allowed);
            auto waiting = std::move(shared->waiting);
            shared->waiting.clear();
            for (const auto& [summary, body] : waiting)
                post(shared, summary, body);
        });
    });
}

} // namespace platform::notifications
