#include "gui/app.h"
#include "support/capture.h"
#include "support/tree.h"

#include <QTest>

using namespace gui;
using namespace gui::app;

class TestDashboardWindow : public QObject {
    Q_OBJECT
private slots:
    // The real window under the offscreen platform, joined to the monitor's channels.
    void switch_and_status_travel_through_the_channels()
    {
        OutputCapture out;
        auto [monitoring_tx, monitoring_rx] = ::app::channel::make_channel<bool>(16);
        auto [status_tx, status_rx] = ::app::channel::make_channel<bool>(16);
        auto [shutdown_tx, shutdown_rx] = ::app::channel::make_channel<::app::channel::Signal>(16);
        ui::Runtime<AttentivoreGUI> rt(ui::WindowSettings {}, Flags { shutdown_tx, monitoring_tx, std::move(status_rx) });
        ui::HostWindow& w = rt.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.title(), QStringLiteral("Attentivore"));
        QCOMPARE(w.size(), QSize(1024, 768));
        QTRY_VERIFY_WITH_TIMEOUT(rt.app().initialized, 10000);
        QVERIFY(out.out().contains("Application fully loaded!"));

        auto togglers = tree::all(w.tree(), [](const ui::Element& e) { return e.kind == ui::Kind::Toggler; });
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
};

QTEST_MAIN(TestDashboardWindow)
#include "test_dashboard_window.moc"
