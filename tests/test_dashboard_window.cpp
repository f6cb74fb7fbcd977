#include "gui/app.h"
#include "gui/styles.h"
#include "support/capture.h"
#include "support/settings.h"
#include "support/tree.h"

#include "ui/renderer.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <set>

using namespace gui;
using namespace gui::app;
using namespace gui::messages::msg;

namespace {

// Where the element at `path` is on screen, scrolling applied; empty when scrolled out of view.
QRectF on_screen(const ui::HostWindow& w, const std::vector<int>& path)
{
    const ui::Node* n = &w.layout_root();
    for (int i : path)
        n = &n->children.at(size_t(i));
    return ui::locate(w.tree(), w.layout_root(), w.states(), n->id).visible;
}

// The on-screen centre of the button labelled `label` (the first such button).
QPoint button_centre(const ui::HostWindow& w, const QString& label, size_t index = 0)
{
    const auto found = tree::buttons_with_text(w.tree(), label);
    if (found.size() <= index)
        return {};
    return on_screen(w, found[index].path).center().toPoint();
}

void wheel_down(ui::HostWindow& w, QPoint at)
{
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &e);
}

models::Notification numbered(int i)
{
    return models::Notification::make(QStringLiteral("Card %1").arg(i), QStringLiteral("Message %1").arg(i), models::NotificationType::Info);
}

// The dashboard in a shown window, loaded, on the Notifications tab with `count` notifications
// besides the welcome.
struct NotificationsShown {
    OutputCapture out;
    ui::Runtime<AttentivoreGUI> rt { window_settings(), Flags {} };
    ui::HostWindow& w = rt.window();
    explicit NotificationsShown(int count, QSize size = QSize(1024, 768))
    {
        w.resize(size);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not exposed");
        QTRY_VERIFY_WITH_TIMEOUT(rt.app().initialized, 10000);
        for (int i = 0; i < count; ++i)
            rt.dispatch(AddNotification { numbered(i) });
        rt.dispatch(ChangeTab { Tab::Notifications });
    }
    ~NotificationsShown() { rt.stop_all(); }
    QStringList titles()
    {
        QStringList out;
        for (const auto& n : rt.app().notifications)
            out << n.title;
        return out;
    }
};

// The dashboard in a shown window of `size`, loaded, its history in a folder of its own and its
// nudges kept here.
struct Shown {
    OutputCapture out;
    QTemporaryDir dir;
    ui::Runtime<AttentivoreGUI> rt { window_settings(), Flags {} };
    ui::HostWindow& w = rt.window();
    QStringList nudges;
    explicit Shown(QSize size)
    {
        rt.app().history_path = dir.filePath(QStringLiteral("history.sqlite"));
        rt.app().send_nudge = [this](const QString& summary, const QString& body) { nudges << summary + QStringLiteral(": ") + body; };
        w.resize(size);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("window not exposed");
        QTRY_VERIFY_WITH_TIMEOUT(rt.app().initialized, 10000);
    }
    ~Shown() { rt.stop_all(); }
    // Scrolls the tab down until the button is in view (at most a few turns of the wheel).
    bool reveal(const QString& label)
    {
        for (int i = 0; i < 20 && button_centre(w, label).isNull(); ++i)
            wheel_down(w, QPoint(w.width() / 3, w.height() / 2));
        return !button_centre(w, label).isNull();
    }
    bool click(const QString& label)
    {
        reveal(label);
        const QPoint at = button_centre(w, label);
        if (at.isNull())
            return false;
        QTest::mouseClick(&w, Qt::LeftButton, {}, at);
        return true;
    }
    // The window as it is drawn.
    QImage screenshot() const
    {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ui::paint(painter, w.tree(), w.layout_root(), w.states(), w.measurer(), w.render_settings());
        return image;
    }
};

// What of the tab is laid out badly: a text or button that reaches past the window's side, and
// buttons on screen that overlap.
// The window's content lies this far from each side at most.
constexpr float CONTENT_MARGIN = 40;

QStringList layout_faults(const ui::HostWindow& w)
{
    QStringList faults;
    std::vector<std::pair<QString, QRectF>> buttons;
    for (const auto& f : tree::all(w.tree(), [](const ui::Element& e) { return e.kind() == ui::Kind::Text || e.kind() == ui::Kind::Button; })) {
        const ui::Node* n = &w.layout_root();
        for (int i : f.path)
            n = &n->children.at(size_t(i));
        const ui::Located at = ui::locate(w.tree(), w.layout_root(), w.states(), n->id);
        const QString label = tree::texts(*f.element).join(QLatin1Char(' '));
        // Within the height its scrolling view shows, it must lie within its width too.
        const ui::Element* e = &w.tree();
        const ui::Node* walked = &w.layout_root();
        std::optional<QRectF> view;
        for (int i : f.path) {
            if (e->kind() == ui::Kind::Scrollable)
                view = ui::locate(w.tree(), w.layout_root(), w.states(), walked->id).visible;
            e = &e->children()[size_t(i)];
            walked = &walked->children.at(size_t(i));
        }
        // Looked at when it lies in the height shown (its view's, else the window's), even where
        // it is hidden at the side.
        const QRectF shown = view ? *view : QRectF(QPointF(0, 0), w.size());
        if (at.rect.top() >= shown.bottom() || at.rect.bottom() <= shown.top())
            continue;
        if (view && (at.rect.left() < view->left() - 0.5 || at.rect.right() > view->right() + 0.5))
            faults << QStringLiteral("cut at the side of its view: ") + label;
        if (at.rect.left() < -0.5 || at.rect.right() > w.width() + 0.5)
            faults << QStringLiteral("past the side: ") + label;
        // A text's lines fit the width it was given, and no word is broken that would fit on a
        // line of its own across the window's content.
        if (f.element->kind() == ui::Kind::Text) {
            const auto& t = tree::as<ui::widgets::Text>(*f.element);
            const QString& c = t.content;
            for (const ui::TextLine& line : w.measurer().lines(c, t.font, t.size, float(at.rect.width()))) {
                if (line.width > at.rect.width() + 0.5)
                    faults << QStringLiteral("cut: ") + label;
                const qsizetype s = line.start;
                if (s == 0 || c[s - 1].isSpace() || c[s].isSpace() || c[s - 1] == QLatin1Char('\n'))
                    continue;
                qsizetype from = s, to = s;
                while (from > 0 && !c[from - 1].isSpace())
                    --from;
                while (to < c.size() && !c[to].isSpace())
                    ++to;
                const QString word = c.mid(from, to - from);
                if (w.measurer().width(word, t.font, t.size) <= float(w.width()) - 2 * CONTENT_MARGIN)
                    faults << QStringLiteral("broken word: ") + word + QStringLiteral(" in ") + label;
            }
        }
        if (f.element->kind() == ui::Kind::Button) {
            for (const auto& [other, rect] : buttons)
                if (rect.intersected(at.visible).width() > 0.5 && rect.intersected(at.visible).height() > 0.5)
                    faults << QStringLiteral("overlap: ") + label + QStringLiteral(" / ") + other;
            buttons.emplace_back(label, at.visible);
        }
    }
    return faults;
}

// Fails the test with the faults found, if any.
#define NO_LAYOUT_FAULTS(window)                                                                                                  \
    do {                                                                                                                          \
        const QStringList faults_ = layout_faults(window);                                                                        \
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QStringLiteral("; "))));                                             \
    } while (false)

// Whether the drawn window shows more than one colour inside `rect` (something is drawn there).
bool drawn_in(const QImage& image, const QRectF& rect)
{
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    if (r.isEmpty())
        return false;
    const QRgb first = image.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace

class TestDashboardWindow : public QObject {
    Q_OBJECT
private slots:
    // The real window under the offscreen platform, joined to the monitor's channels.
    void switch_and_status_travel_through_the_channels()
    {
        OutputCapture out;
        auto [monitoring_tx, monitoring_rx] = ::app::channel::make_channel<bool>(16);
        auto [status_tx, status_rx] = ::app::channel::make_channel<::app::Status>(16);
        auto [shutdown_tx, shutdown_rx] = ::app::channel::make_channel<::app::channel::Signal>(16);
        ui::Runtime<AttentivoreGUI> rt(ui::WindowSettings {}, Flags { shutdown_tx, monitoring_tx, std::move(status_rx) });
        ui::HostWindow& w = rt.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.title(), QStringLiteral("Attentivore"));
        QCOMPARE(w.size(), QSize(1024, 768));
        QTRY_VERIFY_WITH_TIMEOUT(rt.app().initialized, 10000);
        QVERIFY(out.out().contains("Application fully loaded!"));

        auto togglers = tree::all(w.tree(), [](const ui::Element& e) { return e.kind() == ui::Kind::Toggler; });
        QCOMPARE(togglers.size(), 1u);
        const QRectF box = ui::absolute_rect(w.layout_root(), togglers[0].path);
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(box.left()) + 10, int(box.center().y())));
        QCOMPARE(*monitoring_rx.try_recv(), true);
        QVERIFY(rt.app().monitoring);
        QVERIFY(tree::text(w.tree(), "FOCUSED"));

        // The status source has started with monitoring (its own receiver besides the model's);
        // a value from the monitor arrives.
        QTRY_COMPARE_WITH_TIMEOUT(status_tx.receiver_count(), std::size_t(2), 5000);
        status_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(tree::text(w.tree(), "DISTRACTED").has_value(), 5000);
        QVERIFY(out.out().contains("Distraction state changed: false -> true"));

        // Switching off stops the source: later values change nothing.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(box.left()) + 10, int(box.center().y())));
        QCOMPARE(*monitoring_rx.try_recv(), false);
        QVERIFY(tree::text(w.tree(), "INACTIVE"));
        QTRY_COMPARE_WITH_TIMEOUT(status_tx.receiver_count(), std::size_t(1), 5000);
        rt.stop_all();
    }

    // A press on "Dismiss" belongs to its card, even when a new notification arrives before the
    // release and the cards move down under the pointer.
    void dismiss_acts_on_the_card_that_was_pressed()
    {
        NotificationsShown shown(2);
        auto& w = shown.w;
        QCOMPARE(shown.titles().mid(0, 2), QStringList({ "Card 1", "Card 0" }));
        const QPoint first = button_centre(w, QStringLiteral("Dismiss"));
        QTest::mousePress(&w, Qt::LeftButton, {}, first);
        shown.rt.dispatch(AddNotification { numbered(2) }); // on top: "Card 1" moves down
        // Released where it was pressed: that is now "Card 2"'s button, which was not pressed.
        QTest::mouseRelease(&w, Qt::LeftButton, {}, first);
        QCOMPARE(shown.titles().mid(0, 3), QStringList({ "Card 2", "Card 1", "Card 0" }));
        // Pressed again, a card arrives, the pointer follows the card: that card goes.
        QTest::mousePress(&w, Qt::LeftButton, {}, first); // "Card 2"
        shown.rt.dispatch(AddNotification { numbered(3) });
        const QPoint moved = button_centre(w, QStringLiteral("Dismiss"), 1);
        QTest::mouseMove(&w, moved);
        QTest::mouseRelease(&w, Qt::LeftButton, {}, moved);
        QCOMPARE(shown.titles().mid(0, 3), QStringList({ "Card 3", "Card 1", "Card 0" }));
    }

    // At the smallest size every card and both bulk buttons are reached with the wheel.
    void every_card_and_the_bulk_buttons_are_reachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("640x480") << QSize(640, 480);
    }
    void every_card_and_the_bulk_buttons_are_reachable()
    {
        QFETCH(QSize, size);
        NotificationsShown shown(12, size);
        auto& w = shown.w;
        const QPoint middle(w.width() / 2, w.height() / 2);
        QVERIFY(button_centre(w, QStringLiteral("Dismiss All")).isNull()); // below the fold
        std::set<QString> seen;
        for (int i = 0; i < 100 && button_centre(w, QStringLiteral("Dismiss All")).isNull(); ++i) {
            for (const auto& f : tree::all(w.tree(), [](const ui::Element& e) { return e.key().has_value(); }))
                if (on_screen(w, f.path).height() > 40)
                    seen.insert(tree::texts(*f.element).front());
            wheel_down(w, middle);
        }
        QCOMPARE(seen.size(), std::size_t(14)); // twelve, the welcome and the first run's set-up
        const QPoint mark = button_centre(w, QStringLiteral("Mark All as Read"));
        QVERIFY(!mark.isNull());
        QTest::mouseClick(&w, Qt::LeftButton, {}, mark);
        QVERIFY(std::ranges::all_of(shown.rt.app().notifications, [](const auto& n) { return n.read; }));
        QTest::mouseClick(&w, Qt::LeftButton, {}, button_centre(w, QStringLiteral("Dismiss All")));
        QVERIFY(shown.rt.app().notifications.empty());
        QVERIFY(tree::text(w.tree(), QStringLiteral("No notifications")));
    }

    // Planning a session with the mouse, at the window's usual and smallest sizes: the form, the
    // running session and its end all fit, nothing overlaps, and the buttons are drawn.
    void a_session_planned_with_the_mouse_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("640x480") << QSize(640, 480);
    }
    void a_session_planned_with_the_mouse()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        auto& model = shown.rt.app();
        NO_LAYOUT_FAULTS(w);
        QVERIFY(shown.click(QStringLiteral("Start session")));
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("Plan a session")));
        NO_LAYOUT_FAULTS(w);
        QVERIFY(shown.click(QStringLiteral("90 min")));
        QTRY_COMPARE(model.session_form.minutes, QStringLiteral("90"));
        QVERIFY(shown.click(QStringLiteral("15 min")));
        QTRY_COMPARE(model.session_form.break_minutes, QStringLiteral("15"));
        NO_LAYOUT_FAULTS(w);
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-session-form-%1x%2.png").arg(size.width()).arg(size.height())));
        QVERIFY(shown.click(QStringLiteral("Start")));
        QTRY_COMPARE(model.planner.phase(), ::app::plan::Planner::Phase::Running);
        QVERIFY(model.monitoring);
        QTRY_VERIFY(shown.reveal(QStringLiteral("End session")));
        QVERIFY(tree::text(w.tree(), QStringLiteral("Session:")));
        NO_LAYOUT_FAULTS(w);
        const QImage image = shown.screenshot();
        QCOMPARE(image.size(), w.size());
        const auto end = tree::buttons_with_text(w.tree(), QStringLiteral("End session"));
        QVERIFY(drawn_in(image, on_screen(w, end[0].path)));
        image.save(QDir::temp().filePath(QStringLiteral("attentivore-session-%1x%2.png").arg(size.width()).arg(size.height())));
        QVERIFY(shown.click(QStringLiteral("End session")));
        QTRY_COMPARE(model.planner.phase(), ::app::plan::Planner::Phase::Idle);
        QTRY_VERIFY(shown.reveal(QStringLiteral("Start session")));
        QTRY_VERIFY(model.notifications.front().title == QStringLiteral("Session Ended Early"));
    }

    // "Start session" pressed with the Overview scrolled down: the form opens in view, its goal
    // field has the keyboard, and its heading is seen.
    void the_session_form_opens_in_view_data() { a_session_planned_with_the_mouse_data(); }
    void the_session_form_opens_in_view()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        // Down as far as the button stays on screen.
        for (int i = 0; i < 20; ++i) {
            const QPoint at = button_centre(w, QStringLiteral("Start session"));
            if (at.isNull() || at.y() < 160)
                break;
            wheel_down(w, QPoint(w.width() / 3, w.height() / 2));
        }
        if (button_centre(w, QStringLiteral("Start session")).isNull())
            wheel_down(w, QPoint(w.width() / 3, -120)); // one step back
        const auto scroller_offset = [&] {
            float most = 0;
            for (const auto& [id, st] : w.states().widgets)
                most = std::max(most, st.offset);
            return most;
        };
        QVERIFY(scroller_offset() > 0);
        QVERIFY(shown.click(QStringLiteral("Start session")));
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("Plan a session")));
        QTRY_VERIFY(w.states().focused.has_value());
        const ui::Located field = ui::locate(w.tree(), w.layout_root(), w.states(), *w.states().focused);
        QVERIFY(field.element && field.element->kind() == ui::Kind::TextInput);
        QCOMPARE(field.element->semantics().name, QStringLiteral("Goal"));
        QCOMPARE(field.visible, field.rect);
        const auto heading = tree::all(w.tree(), [](const ui::Element& e) {
            const auto* t = e.as<ui::widgets::Text>();
            return t && t->content == QStringLiteral("Plan a session");
        });
        QCOMPARE(heading.size(), size_t(1));
        QVERIFY(!on_screen(w, heading[0].path).isEmpty());
        // Typed at once, the goal goes into the form.
        for (const QChar c : QStringLiteral("Essay"))
            QTest::keyClick(&w, c.toLatin1());
        QTRY_COMPARE(shown.rt.app().session_form.goal, QStringLiteral("Essay"));
    }

    // By keyboard alone: Tab reaches the monitoring switch and draws the theme's ring around it,
    // Space switches monitoring on, Ctrl+, opens Settings and Escape leaves it, Ctrl+2 shows
    // Inspect. The ring is screenshot at both sizes, on the Overview and in Settings.
    void by_keyboard_alone_data() { a_session_planned_with_the_mouse_data(); }
    void by_keyboard_alone()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        auto& app = shown.rt.app();
        const auto focused = [&]() -> const ui::Element* {
            return w.states().focused ? ui::locate(w.tree(), w.layout_root(), w.states(), *w.states().focused).element : nullptr;
        };
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&w, Qt::Key_Tab);
        QVERIFY(focused() && focused()->kind() == ui::Kind::Toggler);
        QVERIFY(w.states().focus_visible);
        const QImage shot = shown.screenshot();
        shot.save(QDir::temp().filePath(QStringLiteral("attentivore-focus-ring-%1x%2.png").arg(size.width()).arg(size.height())));
        // The ring's left side, halfway down, is in the ring's colour.
        const QRectF ring = ui::ring_area(w.tree(), w.layout_root(), w.states());
        const QColor drawn = shot.pixelColor(QPoint(int(ring.left() + 1), int(ring.center().y())));
        const QColor wanted = styles::THEME().focus_ring.to_qcolor();
        QVERIFY2(std::abs(drawn.red() - wanted.red()) + std::abs(drawn.green() - wanted.green()) + std::abs(drawn.blue() - wanted.blue()) < 90,
                 qPrintable(drawn.name()));
        QTest::keyClick(&w, Qt::Key_Space);
        QTRY_VERIFY(app.monitoring);
        QTest::keyClick(&w, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(app.settings_open);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&w, Qt::Key_Tab);
        QVERIFY(focused());
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-focus-ring-settings-%1x%2.png").arg(size.width()).arg(size.height())));
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!app.settings_open);
        // The focus did not go to nothing when its view closed.
        QVERIFY(focused());
        QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(app.active_tab, Tab::Inspect);
        QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(app.active_tab, Tab::Overview);
    }

    // The whole Overview while distracted, with the relay line and the chart: scrolled from top to
    // bottom, nothing is cut, overlapped or broken inside a word, at either size.
    void the_whole_overview_data() { a_session_planned_with_the_mouse_data(); }
    void the_whole_overview()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        shown.rt.dispatch(ToggleMonitoring { true });
        shown.rt.app().session.focused_time = std::chrono::milliseconds(69'800);
        shown.rt.app().session.distracted_time = std::chrono::seconds(30);
        shown.rt.dispatch(StatusReceived { true, QStringLiteral("www.youtube.com"), true, false, false, history::Reason::Ai });
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("DISTRACTED")));
        QTRY_VERIFY(!tree::texts(w.tree()).filter(QStringLiteral("Relay light: ")).isEmpty());
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-overview-%1x%2.png").arg(size.width()).arg(size.height())));
        bool bottom = false;
        for (int i = 0; i < 40 && !bottom; ++i) {
            NO_LAYOUT_FAULTS(w);
            bottom = !button_centre(w, QStringLiteral("Reset Stats")).isNull();
            wheel_down(w, QPoint(w.width() / 2, w.height() / 2));
        }
        QVERIFY(bottom);
        NO_LAYOUT_FAULTS(w);
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-overview-end-%1x%2.png").arg(size.width()).arg(size.height())));
    }

    // Feedback where it was asked for: an export with no history says so under its button; leaving
    // Settings with a change that cannot be saved asks, above the view, and says why under the
    // field too.
    void feedback_where_the_hand_is_data() { a_session_planned_with_the_mouse_data(); }
    void feedback_where_the_hand_is()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        shown.rt.dispatch(ChangeTab { Tab::Inspect });
        QVERIFY(shown.click(QStringLiteral("Export CSV")));
        const QString failed = QStringLiteral("Export failed: No history yet");
        QTRY_VERIFY(tree::text(w.tree(), failed));
        QVERIFY(!on_screen(w, tree::text(w.tree(), failed)->path).isEmpty());
        NO_LAYOUT_FAULTS(w);

        shown.rt.dispatch(ShowSettings { true });
        shown.rt.dispatch(EditSetting { models::Field::Grace, QStringLiteral("-1") });
        for (int i = 0; i < 10; ++i) // scrolled down, away from the top
            wheel_down(w, QPoint(w.width() / 2, w.height() / 2));
        const auto back = tree::all(w.tree(), [](const ui::Element& e) {
            const auto* b = e.as<ui::widgets::Button>();
            const auto* m = b ? std::any_cast<Message>(&b->message) : nullptr;
            return m && *m == Message(ShowSettings { false });
        });
        QCOMPARE(back.size(), 2u); // the back arrow, and the cog that opened the view
        QTest::mouseClick(&w, Qt::LeftButton, {}, on_screen(w, back[0].path).center().toPoint());
        QTRY_VERIFY(!button_centre(w, QStringLiteral("Keep editing")).isNull());
        QVERIFY(shown.rt.app().settings_open);
        QVERIFY(!button_centre(w, QStringLiteral("Discard")).isNull());
        QTest::mouseClick(&w, Qt::LeftButton, {}, button_centre(w, QStringLiteral("Save")));
        const QString why = QStringLiteral("The grace period must be a whole number of seconds from 0 to 3600.");
        QTRY_VERIFY(tree::text(w.tree(), why));
        QVERIFY(shown.rt.app().settings_open);
        NO_LAYOUT_FAULTS(w);
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-leave-settings-%1x%2.png").arg(size.width()).arg(size.height())));
        QTest::mouseClick(&w, Qt::LeftButton, {}, button_centre(w, QStringLiteral("Discard")));
        QTRY_VERIFY(!shown.rt.app().settings_open);
    }

    // The first run's set-up, with the mouse: from its card to the three answers, saved as the
    // Settings view saves them and drawn as saved; a second start offers it no more.
    void the_first_run_set_up_data() { a_session_planned_with_the_mouse_data(); }
    void the_first_run_set_up()
    {
        QFETCH(QSize, size);
        OwnSettings own;
        Shown shown(size);
        auto& w = shown.w;
        shown.rt.dispatch(ChangeTab { Tab::Notifications });
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("Set up Attentivore")));
        QVERIFY(shown.click(QStringLiteral("Set up")));
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("Set up Attentivore")));
        QVERIFY(shown.rt.app().settings_open && shown.rt.app().settings.setup);
        NO_LAYOUT_FAULTS(w);
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-setup-%1x%2.png").arg(size.width()).arg(size.height())));
        shown.rt.dispatch(EditSetting { models::Field::Goal, QStringLiteral("Organic chemistry") });
        QVERIFY(shown.click(QStringLiteral("I have no relay light")));
        QTRY_COMPARE(shown.rt.app().settings.text(models::Field::Relay), QStringLiteral("none"));
        QVERIFY(tree::drawn_chosen(tree::buttons_with_text(w.tree(), QStringLiteral("I have no relay light")).at(0)));
        QVERIFY(!tree::drawn_chosen(tree::buttons_with_text(w.tree(), QStringLiteral("Use the relay light")).at(0)));
        NO_LAYOUT_FAULTS(w);
        QVERIFY(shown.click(QStringLiteral("Save and finish")));
        QTRY_VERIFY(!shown.rt.app().settings_open);
        const auto saved = own.reread();
        QCOMPARE(saved.study_goal, QStringLiteral("Organic chemistry"));
        QCOMPARE(saved.relay, QStringLiteral("none"));
        QVERIFY(config::settings_file::current_load_report().first_run == false);
    }

    // Why the verdict was given, under the status word, and the correction of a focused one: within
    // the panel at both sizes, the line wrapped rather than cut.
    void the_reason_under_the_status_data() { a_session_planned_with_the_mouse_data(); }
    void the_reason_under_the_status()
    {
        QFETCH(QSize, size);
        Shown shown(size);
        auto& w = shown.w;
        shown.rt.dispatch(ToggleMonitoring { true });
        shown.rt.dispatch(StatusReceived { false, QStringLiteral("lectures.physics.example.edu"), true, false, false, history::Reason::EducationalList,
                                           QStringLiteral("lectures.physics.example.edu/week3?id=12") });
        const QString line = QStringLiteral("lectures.physics.example.edu · educational site");
        QTRY_VERIFY(tree::text(w.tree(), line));
        QVERIFY(!button_centre(w, QStringLiteral("This page")).isNull());
        QVERIFY(!button_centre(w, QStringLiteral("Whole site")).isNull());
        QVERIFY(tree::text(w.tree(), QStringLiteral("lectures.physics.example.ed…")));
        NO_LAYOUT_FAULTS(w);
        const QImage image = shown.screenshot();
        QVERIFY(drawn_in(image, on_screen(w, tree::text(w.tree(), line)->path)));
        image.save(QDir::temp().filePath(QStringLiteral("attentivore-reason-%1x%2.png").arg(size.width()).arg(size.height())));
        shown.rt.dispatch(StatusReceived { true, QStringLiteral("www.youtube.com"), true, false, false, history::Reason::Ai,
                                           QStringLiteral("www.youtube.com/watch?v=abc") });
        QTRY_VERIFY(tree::text(w.tree(), QStringLiteral("www.youtube.com · AI check")));
        QTRY_VERIFY(button_centre(w, QStringLiteral("Whole site")).isNull());
        NO_LAYOUT_FAULTS(w);
        shown.rt.dispatch(ToggleMonitoring { false });
    }

    // The Inspect tab with planned and free sessions, a break and a daily target: every line is
    // reachable by scrolling and fits the window's width.
    void inspect_with_sessions_and_a_target_data() { a_session_planned_with_the_mouse_data(); }
    void inspect_with_sessions_and_a_target()
    {
        QFETCH(QSize, size);
        qputenv("ATTENTIVORE_DAILY_TARGET_MINUTES", "20");
        Shown shown(size);
        auto& w = shown.w;
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        {
            auto store = history::Store::open(shown.rt.app().history_path);
            QVERIFY(store);
            QVERIFY((*store)->save_plan({ start, 25, 5, QStringLiteral("Organic chemistry"), history::Plan::Outcome::Completed, start.addSecs(1500) }));
            history::Observation rest { start.addSecs(1500), {}, {}, false, history::Reason::Break };
            rest.on_break = true;
            for (const history::Observation& o : { history::Observation { start, "xcode", {}, false, history::Reason::AllowedApp },
                                                   history::Observation { start.addSecs(1500), "xcode", {}, false, history::Reason::AllowedApp } })
                QVERIFY((*store)->record(o));
            QVERIFY((*store)->close_session(start.addSecs(1500)));
            QVERIFY((*store)->record(rest));
            rest.at = start.addSecs(1800);
            QVERIFY((*store)->record(rest));
            QVERIFY((*store)->record({ start.addSecs(1800), "slack", {}, true, history::Reason::Unlisted }));
            QVERIFY((*store)->record({ start.addSecs(2400), "slack", {}, true, history::Reason::Unlisted }));
        }
        shown.rt.dispatch(ChangeTab { Tab::Inspect });
        QTRY_VERIFY_WITH_TIMEOUT(shown.rt.app().report, 10000);
        shown.screenshot().save(QDir::temp().filePath(QStringLiteral("attentivore-inspect-%1x%2.png").arg(size.width()).arg(size.height())));
        const QStringList wanted { "Planned · Organic chemistry · 25 min · completed", "Free",
                                   "Daily target 20m 0s: 1 day in a row, best 1 day (the last 60 days)" };
        QStringList seen;
        const QPoint middle(w.width() / 2, w.height() / 2);
        for (int i = 0; i < 60 && seen.size() < wanted.size(); ++i) {
            NO_LAYOUT_FAULTS(w);
            for (const QString& text : wanted)
                if (const auto f = tree::text(w.tree(), text); f && !seen.contains(text) && !on_screen(w, f->path).isEmpty())
                    seen << text;
            wheel_down(w, middle);
        }
        qunsetenv("ATTENTIVORE_DAILY_TARGET_MINUTES");
        seen.sort();
        QStringList all = wanted;
        all.sort();
        QCOMPARE(seen, all);
        QVERIFY(tree::texts(w.tree()).join('|').contains(QStringLiteral(" · Break 5m 0s")));
    }
};

QTEST_MAIN(TestDashboardWindow)
#include "test_dashboard_window.moc"
