// Linux: the window in front as the accessibility bus tells it, for desktops whose X server names
// no active window (Wayland): a watcher on a thread of its own follows the windows' activations.

#include "atspi_bus.h"

#include <QObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

namespace platform::atspi {

// Follows the windows' activations on a thread of its own, whose event loop receives them.
class ActivationWatcher : public QObject {
    Q_OBJECT
public:
    // What a window's activation says: who sent it, and the window's object. The rest is asked
    // for only when the window in front is wanted, so that a flood of signals costs no calls.
    struct Window {
        QString service, path;
    };

    static ActivationWatcher* instance()
    {
        static ActivationWatcher* made = [] {
            auto* thread = new QThread;
            thread->setObjectName(QStringLiteral("attentivore-activations"));
            auto* w = new ActivationWatcher;
            w->moveToThread(thread);
            thread->start();
            // Not waited for: until it has looked, no window is known to be in front.
            QMetaObject::invokeMethod(w, &ActivationWatcher::start, Qt::QueuedConnection);
            return w;
        }();
        return made;
    }

    std::optional<Window> current()
    {
        std::lock_guard guard(m_mutex);
        return m_current;
    }
    QDBusConnection bus() const { return QDBusConnection(NAME); }

public slots:
    void activated(const QDBusMessage& message) { take(message.service(), message.path()); }
    void deactivated(const QDBusMessage& message)
    {
        std::lock_guard guard(m_mutex);
        if (m_current && m_current->service == message.service() && m_current->path == message.path())
            m_current.reset();
    }

private:
    static inline const QString NAME = QStringLiteral("attentivore-activations");

    void start()
    {
        const QDBusConnection session = QDBusConnection::sessionBus();
        const QDBusMessage reply = call_on(session, A11Y_BUS_SERVICE, A11Y_BUS_PATH, A11Y_BUS_SERVICE, QStringLiteral("GetAddress"), {}, 2000);
        if (!ok(reply, signature::TEXT))
            return;
        QDBusConnection a11y = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), NAME);
        if (!a11y.isConnected())
            return;
        const QString window = QStringLiteral("org.a11y.atspi.Event.Window");
        a11y.connect(QString(), QString(), window, QStringLiteral("Activate"), this, SLOT(activated(QDBusMessage)));
        a11y.connect(QString(), QString(), window, QStringLiteral("Deactivate"), this, SLOT(deactivated(QDBusMessage)));
        for (const char* event : { "window:activate", "window:deactivate" })
            call_on(a11y, REGISTRY, QStringLiteral("/org/a11y/atspi/registry"), REGISTRY, QStringLiteral("RegisterEvent"),
                    { QString::fromLatin1(event), QStringList {}, QString() });
        // A window already active when watching begins says so by its state: looked for among a
        // few applications and frames, for a second at most.
        const auto deadline = std::chrono::steady_clock::now() + START_BUDGET;
        const auto budget = [&deadline] { return call_budget(deadline); };
        const QDBusMessage apps = call_on(a11y, REGISTRY, ROOT, ACCESSIBLE, QStringLiteral("GetChildren"), {}, budget());
        if (!ok(apps, signature::REFS))
            return;
        for (const Ref& app : refs_of(apps.arguments().at(0).value<QDBusArgument>()).mid(0, MAX_APPLICATIONS)) {
            const QDBusMessage frames = call_on(a11y, app.service, ROOT, ACCESSIBLE, QStringLiteral("GetChildren"), {}, budget());
            if (!ok(frames, signature::REFS))
                continue;
            for (const Ref& frame : refs_of(frames.arguments().at(0).value<QDBusArgument>()).mid(0, MAX_FRAMES)) {
                if (budget() <= 0)
                    return;
                if (active(a11y, frame.service, frame.path, budget())) {
                    take(frame.service, frame.path);
                    return;
                }
            }
        }
    }

    void take(const QString& service, const QString& path)
    {
        std::lock_guard guard(m_mutex);
        m_current = Window { service, path };
    }

    static constexpr std::chrono::milliseconds START_BUDGET { 1000 };
    static constexpr qsizetype MAX_APPLICATIONS = 64;
    static constexpr qsizetype MAX_FRAMES = 32;

    std::mutex m_mutex;
    std::optional<Window> m_current;
};

std::optional<Activated> last_activated()
{
    ActivationWatcher* watcher = ActivationWatcher::instance();
    const auto w = watcher->current();
    if (!w)
        return std::nullopt;
    const QDBusConnection bus = watcher->bus();
    // Only a window that is active by its own state: saying it was activated is not enough.
    if (!active(bus, w->service, w->path))
        return std::nullopt;
    return Activated { name_of(bus, w->service, ROOT).value_or(QString()), pid_of(bus, w->service),
                       name_of(bus, w->service, w->path).value_or(QString()), quint32(qHash(w->service + w->path) | 1u) };
}

} // namespace platform::atspi

#include "atspi_activation.moc"
