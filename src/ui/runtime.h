#pragma once

// The model-update-view runtime. An application provides:
//   using Message, Flags;
//   static std::pair<App, Command<Message>> make(Flags);   (the start-up operation)
//   QString title() const;
//   Command<Message> update(Message);
//   Element view() const;
//   Subscription<Message> subscription() const;
// The runtime feeds every message to update, runs the returned command, restarts and stops
// subscriptions by difference, rebuilds the view and repaints.

#include "ui/command.h"
#include "ui/element.h"
#include "ui/subscription.h"
#include "ui/window.h"

#include <QFile>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <concepts>
#include <expected>
#include <map>
#include <memory>
#include <optional>

namespace ui {

template<class A>
concept Application = MessageType<typename A::Message> && requires(A a, const A ca, typename A::Message m, typename A::Flags f) {
    { A::make(std::move(f)) } -> std::same_as<std::pair<A, Command<typename A::Message>>>;
    { ca.title() } -> std::convertible_to<QString>;
    { a.update(std::move(m)) } -> std::same_as<Command<typename A::Message>>;
    { ca.view() } -> std::same_as<Element>;
    { ca.subscription() } -> std::same_as<Subscription<typename A::Message>>;
};

// The toolkit's failure, written out as a debug description.
struct Error {
    QString debug;
};

// Checks that a window can be shown before Qt is asked to connect (Qt aborts the process when
// its platform plugin cannot connect to a display).
std::expected<void, Error> check_display();
// How frames reach an X server, chosen before the toolkit starts (unless the user chose): a frame
// asked for is drawn in the same wake rather than after 5 ms of waiting for more (the runtime
// settles a burst into one request itself), and sent over the connection rather than through
// shared memory, whose every frame waits for the server's answer: once a second, each is a
// wakeup more. Nothing elsewhere.
void prepare_frames();

namespace detail {

// Qt hands work between threads through queues guarded by its own locks, which ThreadSanitizer
// cannot see (Qt is not built with it). These two calls tell it about such a hand-off; in other
// builds they are nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
inline char handoff_tag;
inline void handoff_release() { __tsan_release(&handoff_tag); }
inline void handoff_acquire() { __tsan_acquire(&handoff_tag); }
#else
inline void handoff_release() {}
inline void handoff_acquire() {}
#endif

} // namespace detail

template<Application App>
class Runtime {
public:
    using Msg = typename App::Message;

    Runtime(const WindowSettings& settings, typename App::Flags flags) : m_window(settings)
    {
        auto [app, command] = App::make(std::move(flags));
        m_app.emplace(std::move(app));
        m_window.on_message = [this](std::any m) {
            Msg* msg = std::any_cast<Msg>(&m);
            // Widgets take only declared message types, so this holds unless two applications
            // share a tree; a debug build says so at once.
            Q_ASSERT_X(msg, "ui::Runtime", "a widget carried a message of another type");
            if (msg)
                dispatch(std::move(*msg));
        };
        // Keys nothing in the window took: the application's shortcuts, where it has them.
        if constexpr (requires(const App& a, const QKeyCombination& k) {
                          { a.shortcut(k) } -> std::same_as<std::optional<Msg>>;
                      }) {
            m_window.on_key = [this](const QKeyEvent& e) {
                std::optional<Msg> m = m_app->shortcut(e.keyCombination());
                if (!m)
                    return false;
                dispatch(std::move(*m));
                return true;
            };
        }
        // The start-up work begins once the first frame is on screen (or after a short wait
        // for a window that is not shown), so the window appears before any of it is paid.
        auto start = std::make_shared<Command<Msg>>(std::move(command));
        auto begin = [this, start] {
            if (auto c = std::exchange(*start, Command<Msg>::none()); !c.is_none())
                run_command(std::move(c));
        };
        m_window.on_first_frame = begin;
        QTimer::singleShot(FIRST_FRAME_WAIT, &m_window, begin);
        refresh();
    }

    ~Runtime() { stop_all(); }

    // How long the start-up work waits for a first frame at most.
    static constexpr std::chrono::milliseconds FIRST_FRAME_WAIT { 250 };

    HostWindow& window() { return m_window; }
    App& app() { return *m_app; }

    // Feeds one message to update and refreshes everything that depends on the model.
    void dispatch(Msg m)
    {
        for (auto& [id, running] : m_running)
            if (running.held_off_by && running.timer && running.held_off_by(m))
                running.timer->start();
        run_command(m_app->update(std::move(m)));
        refresh();
    }

    // Stops every running source (before the window goes away).
    void stop_all()
    {
        for (auto& [id, running] : m_running)
            running.stop();
        m_running.clear();
    }

private:
    struct Running {
        std::unique_ptr<QTimer> timer;
        std::function<bool(const Msg&)> held_off_by;
        utils::JoiningThread worker;
        void stop()
        {
            if (timer)
                timer->stop();
            if (worker.joinable()) {
                worker.request_stop();
                worker.join();
            }
        }
    };

    // Queues a message for update on the main thread; callable from any thread while the window
    // lives. Messages still queued when the window goes are dropped with it.
    void post(Msg m)
    {
        auto deliver = [this, m = std::move(m)]() mutable {
            detail::handoff_acquire();
            dispatch(std::move(m));
        };
        detail::handoff_release();
        QMetaObject::invokeMethod(&m_window, std::move(deliver), Qt::QueuedConnection);
    }

    void run_command(Command<Msg> command)
    {
        for (const auto& task : command.tasks()) {
            switch (task.where) {
            case Command<Msg>::Where::Ready:
            case Command<Msg>::Where::Main: {
                auto run = task.run;
                QMetaObject::invokeMethod(&m_window, [this, run] { dispatch(run()); }, Qt::QueuedConnection);
                break;
            }
            case Command<Msg>::Where::Pool: {
                std::function<void()> job = [this, run = task.run] {
                    detail::handoff_acquire();
                    post(run());
                };
                detail::handoff_release();
                m_pool.start(std::move(job));
                break;
            }
            }
        }
    }

public:
    // Called after every refresh, with the model as it now is.
    std::function<void()> on_refresh;

private:
    void refresh()
    {
        sync_subscriptions(m_app->subscription());
        if (QString title = m_app->title(); title != m_window.title())
            m_window.setTitle(title);
        m_window.set_tree(m_app->view());
        if (on_refresh)
            on_refresh();
    }

    void sync_subscriptions(const Subscription<Msg>& wanted)
    {
        std::map<QString, const typename Subscription<Msg>::Recipe*> next;
        for (const auto& r : wanted.recipes())
            next.emplace(r.identity, &r);
        for (auto it = m_running.begin(); it != m_running.end();) {
            if (!next.contains(it->first)) {
                it->second.stop();
                it = m_running.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [id, recipe] : next) {
            if (m_running.contains(id))
                continue;
            Running& running = m_running[id];
            if (recipe->kind == Subscription<Msg>::Kind::Timer) {
                running.timer = std::make_unique<QTimer>();
                auto tick = recipe->tick;
                QObject::connect(running.timer.get(), &QTimer::timeout, &m_window, [this, tick] { dispatch(tick()); });
                running.held_off_by = recipe->held_off_by;
                running.timer->start(recipe->period);
            } else {
                auto body = recipe->body;
                auto poster = [this](Msg m, std::function<void()> handled) {
                    QMetaObject::invokeMethod(&m_window, [this, m = std::move(m), handled]() mutable {
                        handled();
                        dispatch(std::move(m));
                    }, Qt::QueuedConnection);
                };
                const std::size_t buffer = recipe->buffer;
                running.worker = utils::JoiningThread([body, buffer, poster](utils::StopToken stop) {
                    Emitter<Msg> emitter(buffer, poster);
                    body(stop, emitter);
                });
            }
        }
    }

    HostWindow m_window;
    std::optional<App> m_app;
    std::map<QString, Running> m_running;
    // Declared after the window: destroyed first, it waits for its tasks while the window
    // they post to still exists.
    QThreadPool m_pool;
};

struct RunHooks {
    std::function<void()> started; // the GUI loop is about to run
    std::function<void()> stopped; // the GUI loop has ended; the application object still lives
    // Puts the window on screen (when not given: shown as it is).
    std::function<void(HostWindow&)> show;
    // The toolkit's application object (a plain QGuiApplication when not given).
    std::function<std::unique_ptr<QGuiApplication>(int& argc, char** argv)> application;
};

// Something that lives beside a running application for as long as its window: made once the
// window's first frame is painted (while the start-up work runs on the pool), or after the same
// short wait for a window that is not painted, with the runtime (its model, its dispatch and its
// window); ended before it.
template<Application App>
using Companion = std::function<std::shared_ptr<void>(Runtime<App>&)>;

// Runs the application in a window until the window closes.
template<Application App>
std::expected<void, Error> run(const WindowSettings& settings, typename App::Flags flags, const RunHooks& hooks = {},
                               const Companion<App>& companion = {})
{
    if (auto ok = check_display(); !ok)
        return std::unexpected(ok.error());
    prepare_frames();
    static int argc = 1;
    static char name[] = "attentivore";
    static char* argv[] = { name, nullptr };
    std::unique_ptr<QGuiApplication> made = hooks.application ? hooks.application(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication& application = *made;
    (void)application;
    QFont default_font = QGuiApplication::font();
    default_font.setStyleHint(QFont::SansSerif);
    default_font.setPixelSize(qRound(settings.default_text_size));
    QGuiApplication::setFont(default_font);
    int status = 0;
    {
        Runtime<App> runtime(settings, std::move(flags));
        std::shared_ptr<void> beside;
        auto accompany = [&runtime, &companion, &beside] {
            if (companion && !beside)
                beside = companion(runtime);
        };
        // At the first frame: the marker file of the start-up benchmark when asked for, the
        // start-up work, then the companion (after the same wait without a frame).
        runtime.window().on_first_frame = [marker = qEnvironmentVariable("ATTENTIVORE_FIRST_FRAME_FILE"),
                                           begin = std::move(runtime.window().on_first_frame), accompany] {
            if (!marker.isEmpty())
                QFile(marker).open(QIODevice::WriteOnly);
            if (begin)
                begin();
            accompany();
        };
        QTimer::singleShot(Runtime<App>::FIRST_FRAME_WAIT, &runtime.window(), accompany);
        if (hooks.show)
            hooks.show(runtime.window());
        else
            runtime.window().show();
        if (hooks.started)
            hooks.started();
        status = QGuiApplication::exec();
        if (hooks.stopped)
            hooks.stopped();
        runtime.stop_all();
        runtime.on_refresh = nullptr;
        runtime.window().hide_on_close = nullptr;
        beside.reset();
    }
    if (status != 0)
        return std::unexpected(Error { QStringLiteral("EventLoopFailed(%1)").arg(status) });
    return {};
}

} // namespace ui
