/*
 * Mirrors the application's model in the system tray and turns clicks there into messages. The
 * free functions derive a state, texts and an icon from the model without changing it; refresh()
 * compares them with what is on show and updates what differs. The other way, the menu's handlers
 * dispatch messages, raise the window or quit, and the model's answer comes back through the
 * runtime's on_refresh hook. make() installs the hooks and returns a handle whose release clears
 * the nudge and wake listeners before the item goes.
 */
#include "gui/tray.h"

#include "gui/nudge.h"

#include "config/settings.h"
#include "gui/styles.h"
#include "platform/notify.h"
#include "utils/wake.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextDocument>

namespace gui::tray {

namespace {
// Not owning: set at the end of the constructor and cleared by the destructor, so it is null
// before and after an item's life.
StatusItem* g_current = nullptr;

QColor colour(ui::Color c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }
} // namespace

// The order of the tests is the order of precedence: with monitoring off the session's flags are
// not looked at, and away or a break hides a distracted flag that may still be set.
State state_of(const app::AttentivoreGUI& gui)
{
    if (!gui.monitoring)
        return State::Inactive;
    // A break shows as time away: neither focused nor distracted.
    if (gui.session.is_away || gui.session.on_break)
        return State::Away;
    return gui.session.is_distracted ? State::Distracted : State::Focused;
}

QString time_left(const app::AttentivoreGUI& gui, const QDateTime& now)
{
    using Phase = ::app::plan::Planner::Phase;
    const QString left = widgets::format_duration(gui.planner.secs_left(now)) + QStringLiteral(" left");
    switch (gui.planner.phase()) {
    // The empty text is a signal to both callers: tooltip() then adds nothing, and refresh() hides
    // the menu's line.
    case Phase::Idle: return {};
    case Phase::Running: return QStringLiteral("Session: ") + left;
    case Phase::Waiting: return QStringLiteral("Session waiting: ") + left;
    case Phase::Break: return QStringLiteral("Break: ") + left;
    }
    return {};
}

QString tooltip(const app::AttentivoreGUI& gui, const QDateTime& now)
{
    QString text;
    switch (state_of(gui)) {
    case State::Inactive: text = QStringLiteral("Attentivore: monitoring is off"); break;
    // Away stands for two situations here; on_break is asked first, so a break wins when both
    // flags are set.
    case State::Away: text = gui.session.on_break ? QStringLiteral("Attentivore: on a break") : QStringLiteral("Attentivore: away"); break;
    case State::Focused:
    case State::Distracted: {
        const auto f = app::session_figures(gui.session, gui.monitoring, now);
        text = QStringLiteral("Attentivore: ") + (gui.session.is_distracted ? QStringLiteral("distracted") : QStringLiteral("focused"));
        if (!gui.status_subject.isEmpty())
            text += QStringLiteral(" — ") + widgets::shown_place(gui.status_subject);
        text += QStringLiteral(" — ") + widgets::format_percent(f.focus_pct) + QStringLiteral("% focused");
        break;
    }
    }
    // The menu's text is reused in mid-sentence, so its first letter is lowered: "Session: 12m 5s
    // left" is appended as " — session: 12m 5s left".
    if (const QString left = time_left(gui, now); !left.isEmpty())
        text += QStringLiteral(" — ") + left.left(1).toLower() + left.mid(1);
    return text;
}

bool opens_window(QSystemTrayIcon::ActivationReason reason, bool click_opens_menu)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick: return true;
    // A single click gives way where the system opens the menu with it; otherwise one click would
    // open both the menu and the window.
    case QSystemTrayIcon::Trigger: return !click_opens_menu;
    default: return false;
    }
}

QIcon icon(State state)
{
    const bool mask = platform::status_item_monochrome();
    const auto& t = styles::THEME();
    // A mask image takes its shape from the alpha channel, so one opaque ink is enough there and
    // the theme is not asked.
    const QColor ink = mask ? QColor(Qt::black)
        : state == State::Focused   ? colour(t.focus)
        : state == State::Distracted ? colour(t.danger)
                                     : colour(t.text_secondary);
    QIcon out;
    for (int side : { 16, 22, 32, 44, 64 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // All lengths scale with the side. At 16 pixels the pen is 2 and the disc starts at 2 and
        // is 12 wide; a ring's stroke straddles that edge, so it reaches out to 1 and still leaves
        // a pixel of margin.
        const qreal pen = side / 8.0;
        const QRectF disc(pen, pen, side - 2 * pen, side - 2 * pen);
        switch (state) {
        case State::Inactive:
            p.setPen(QPen(ink, pen));
            p.drawEllipse(disc);
            break;
        case State::Focused:
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(disc);
            break;
        case State::Distracted:
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(disc);
            // Struck through: a bar cut out of the disc.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            // Clear mode erases whatever the pen covers, so its colour does not matter, but its
            // width does. At 16 pixels the bar is 2.4 wide and ends about 6.3 from the centre,
            // just beyond the disc's radius of 6, so the cut goes right through.
            p.setPen(QPen(Qt::transparent, pen * 1.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(side * 0.22, side * 0.78), QPointF(side * 0.78, side * 0.22));
            break;
        case State::Away:
            p.setPen(QPen(ink, pen, Qt::DotLine, Qt::RoundCap));
            p.drawEllipse(disc);
            break;
        }
        // Painting has to be over before the icon takes the pixmap.
        p.end();
        out.addPixmap(pixmap);
    }
    out.setIsMask(mask);
    return out;
}

StatusItem::StatusItem(ui::Runtime<app::AttentivoreGUI>& runtime)
    : m_runtime(runtime)
    , m_menu(std::make_unique<QMenu>())
    , m_item(std::make_unique<QSystemTrayIcon>())
{
    QAction* open = m_menu->addAction(QStringLiteral("Open Attentivore"));
    QObject::connect(open, &QAction::triggered, this, [this] { m_runtime.window().bring_to_front(); });
    m_monitoring = m_menu->addAction(QStringLiteral("Monitoring"));
    // The handler below listens to triggered, which setChecked() does not emit; so refresh() can
    // set the tick without sending the message back.
    m_monitoring->setCheckable(true);
    // The same toggle as the dashboard's switch, through the same message.
    QObject::connect(m_monitoring, &QAction::triggered, this,
                     [this](bool on) { m_runtime.dispatch(messages::Message(messages::msg::ToggleMonitoring { on })); });
    m_time_left = m_menu->addAction(QString());
    m_time_left->setEnabled(false);
    m_start = m_menu->addAction(QStringLiteral("Start session…"));
    // The window is raised before the form is asked for, so that the form appears in a window that
    // is on show.
    QObject::connect(m_start, &QAction::triggered, this, [this, open] {
        open->trigger();
        m_runtime.dispatch(messages::Message(messages::msg::ShowSessionForm { true }));
    });
    // Ending a session and ending a break are the same message, as on the Overview.
    m_end_session = m_menu->addAction(QStringLiteral("End session"));
    m_end_break = m_menu->addAction(QStringLiteral("End break"));
    for (QAction* end : { m_end_session, m_end_break })
        QObject::connect(end, &QAction::triggered, this, [this] { m_runtime.dispatch(messages::Message(messages::msg::EndSession {})); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
    // The orderly end of a closed window: the loop ends, the monitor stops, the last lines.
    QObject::connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    // The tray icon does not take ownership of the menu. m_menu is declared before m_item, so the
    // icon is destroyed first and does not outlive the menu it points to.
    m_item->setContextMenu(m_menu.get());
    QObject::connect(m_item.get(), &QSystemTrayIcon::activated, this, [open](QSystemTrayIcon::ActivationReason reason) {
        if (opens_window(reason, platform::status_item_click_opens_menu()))
            open->trigger();
    });
    // Gives the item its icon, tooltip and menu entries before it is shown; this needs the actions
    // created above.
    refresh();
    m_item->show();
    g_current = this;
}

StatusItem::~StatusItem()
{
    // If a newer item has registered itself meanwhile, its pointer is left alone.
    if (g_current == this)
        g_current = nullptr;
    m_item->hide();
}

QString StatusItem::tooltip_text() const { return m_tooltip; }

// Writes to the item and the menu where the value differs, so it can run after each update of the
// model without needless work for the system's tray.
void StatusItem::refresh()
{
    const app::AttentivoreGUI& gui = m_runtime.app();
    const State now = state_of(gui);
    // m_state starts as Inactive, so with monitoring off the first comparison would find no change
    // and leave the item without an icon; m_first forces that one.
    if (m_first || now != m_state)
        m_item->setIcon(icon(now));
    m_first = false;
    m_state = now;
    // The tooltip holds outside text (a name, a host): where it is read as markup it is given as
    // plain text made rich, so that none of it is taken for markup.
    if (QString text = tooltip(gui, gui.clock()); text != m_tooltip) {
        m_item->setToolTip(platform::status_item_markup() ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text);
        // Kept in plain form, as the next comparison is with plain text; the rich form would
        // differ each time and be set again on each refresh.
        m_tooltip = std::move(text);
    }
    // Qt flips the tick by itself on a click; the model has the last word, and this puts the tick
    // back if the model did not follow.
    if (m_monitoring->isChecked() != gui.monitoring)
        m_monitoring->setChecked(gui.monitoring);
    using Phase = ::app::plan::Planner::Phase;
    const Phase phase = gui.planner.phase();
    const QString left = time_left(gui, gui.clock());
    if (m_time_left->text() != left)
        m_time_left->setText(left);
    const auto show = [](QAction* a, bool on) {
        if (a->isVisible() != on)
            a->setVisible(on);
    };
    // Idle leaves just the start entry; a running or waiting session shows its time and its end; a
    // break shows its time, its end and the start of a session.
    show(m_time_left, !left.isEmpty());
    show(m_start, phase == Phase::Idle || phase == Phase::Break);
    show(m_end_session, phase == Phase::Running || phase == Phase::Waiting);
    show(m_end_break, phase == Phase::Break);
}

std::shared_ptr<void> make(ui::Runtime<app::AttentivoreGUI>& runtime)
{
    // A nudge the system's centre cannot take becomes a card of the Notifications tab, for as long
    // as this window lives.
    nudge::set_in_window([&runtime](const QString& summary, const QString& body) {
        runtime.dispatch(messages::msg::AddNotification { models::Notification::make(summary, body, models::NotificationType::Info) });
    });
    // With nothing ticking, a notice raised or the relay's new state wakes the window to draw it.
    // (What is queued goes with the window, which the runtime holds.)
    ::utils::wake::set_listener([&runtime] {
        // Queued, so the listener returns at once and the Tick is dispatched later from the event
        // loop of the window's thread, whichever thread raised the wake.
        QMetaObject::invokeMethod(&runtime.window(), [&runtime] { runtime.dispatch(messages::msg::Tick {}); }, Qt::QueuedConnection);
    });
    auto item = std::make_shared<StatusItem>(runtime);
    runtime.on_refresh = [raw = item.get()] { raw->refresh(); };
    runtime.window().hide_on_close = [raw = item.get()] {
        // All three must hold before the window may hide: without a visible tray item there would
        // be no menu to bring it back with.
        return config::settings::keep_running() && QSystemTrayIcon::isSystemTrayAvailable() && raw->item()->isVisible();
    };
    // Ended with the window's companion: no nudge goes to a window that is gone.
    return std::shared_ptr<void>(item.get(), [item](void*) mutable {
        ::utils::wake::set_listener({});
        nudge::set_in_window({});
        // The deleter's copy is the last owner once make() has returned, so the item is destroyed
        // here, after both listeners are cleared.
        item.reset();
    });
}

StatusItem* current() { return g_current; }

} // namespace gui::tray
