#include "gui/app.h"
#include "support/capture.h"
#include "support/tree.h"

#include <QTest>
#include <QWheelEvent>

#include <algorithm>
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
    ui::Runtime<AttentivoreGUI> rt { ui::WindowSettings {}, Flags {} };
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
        QCOMPARE(seen.size(), std::size_t(13)); // twelve and the welcome
        const QPoint mark = button_centre(w, QStringLiteral("Mark All as Read"));
        QVERIFY(!mark.isNull());
        QTest::mouseClick(&w, Qt::LeftButton, {}, mark);
        QVERIFY(std::ranges::all_of(shown.rt.app().notifications, [](const auto& n) { return n.read; }));
        QTest::mouseClick(&w, Qt::LeftButton, {}, button_centre(w, QStringLiteral("Dismiss All")));
        QVERIFY(shown.rt.app().notifications.empty());
        QVERIFY(tree::text(w.tree(), QStringLiteral("No notifications")));
    }
};

QTEST_MAIN(TestDashboardWindow)
#include "test_dashboard_window.moc"
