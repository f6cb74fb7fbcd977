// The status item against a real tray (trayer, under an X server of the test's own) and the nudge
// against a real notification service on a private session bus (tests/support/with_tray.sh).
#include "gui/tray.h"
#include "gui/nudge.h"
#include "platform/notify.h"
#include "platform/permissions.h"
#include "support/capture.h"

#include <QTextDocument>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <cmath>
#include <thread>

using namespace gui;
using namespace gui::messages::msg;
using gui::tray::State;

namespace {

// What the notification service was asked: each Notify's summary and body.
QStringList notified()
{
    QDBusMessage calls = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(calls, QDBus::Block, 10'000);
    QStringList out;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return { QStringLiteral("no answer: ") + reply.errorMessage() };
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong when = 0;
        QString method;
        QVariantList args;
        list.beginStructure();
        list >> when >> method >> args;
        list.endStructure();
        if (method == QLatin1String("Notify") && args.size() >= 5)
            out << args[3].toString() + QStringLiteral(" | ") + args[4].toString();
    }
    list.endArray();
    return out;
}

// Each icon's shape: whether its centre is filled, and how much of the circle around it is drawn
// (all of it: a ring; about half: dotted; a part cut out: struck through).
QString shape(const QIcon& icon)
{
    const QImage i = icon.pixmap(64, 64).toImage();
    const auto opaque = [&](double x, double y) { return qAlpha(i.pixel(int(x), int(y))) > 128; };
    int drawn = 0;
    for (int a = 0; a < 72; ++a)
        drawn += opaque(32 + 22 * std::cos(a * M_PI / 36), 32 + 22 * std::sin(a * M_PI / 36));
    const QString ring = drawn == 72 ? QStringLiteral("ring") : drawn >= 54 ? QStringLiteral("cut ring") : QStringLiteral("dotted ring");
    return (opaque(32, 32) ? QStringLiteral("filled ") : QStringLiteral("hollow ")) + ring;
}

// A notification centre that answers as told: now, later (by answer()), or never.
class FakeCentre final : public platform::notifications::Centre {
public:
    QString why_unavailable;
    bool answer_now = true;
    bool allow = true;
    QString error;
    QString post_error; // a post refused later (turned off in System Settings)
    int requests = 0;
    QStringList posted;
    std::function<void(bool, const QString&)> pending;

    QString unavailable() override { return why_unavailable; }
    void request(std::function<void(bool, const QString&)> done) override
    {
        ++requests;
        if (answer_now)
            done(allow, error);
        else
            pending = std::move(done);
    }
    void post(const QString& summary, const QString& body, std::function<void(const QString&)> failed) override
    {
        posted << summary + QStringLiteral(" | ") + body;
        if (!post_error.isEmpty())
            // From another thread, as the system's answers come.
            std::thread([failed, e = post_error] { failed(e); }).join();
    }
};

} // namespace

class TestTray : public QObject {
    Q_OBJECT
    std::unique_ptr<ui::Runtime<gui::app::AttentivoreGUI>> m_runtime;
    std::shared_ptr<void> m_item;

    gui::app::AttentivoreGUI& gui() { return m_runtime->app(); }
    tray::StatusItem& item() { return *tray::current(); }
    // The menu's entries as shown (separators left out), and one of them by its text.
    QStringList shown_actions()
    {
        QStringList out;
        for (QAction* a : item().menu()->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->text();
        return out;
    }
    QAction* action(const char* text)
    {
        for (QAction* a : item().menu()->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30'000);
        ui::WindowSettings settings;
        settings.size = QSize(640, 480);
        m_runtime = std::make_unique<ui::Runtime<gui::app::AttentivoreGUI>>(settings, gui::app::Flags {});
        m_runtime->window().show();
        m_item = tray::make(*m_runtime);
        QVERIFY(tray::current());
        QTRY_VERIFY_WITH_TIMEOUT(item().item()->isVisible(), 30'000);
    }
    void cleanupTestCase()
    {
        m_item.reset();
        m_runtime.reset();
    }

    void icons_differ_by_shape_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shape");
        QTest::newRow("inactive") << int(State::Inactive) << "hollow ring";
        QTest::newRow("focused") << int(State::Focused) << "filled ring";
        QTest::newRow("distracted") << int(State::Distracted) << "hollow cut ring";
        QTest::newRow("away") << int(State::Away) << "hollow dotted ring";
    }
    void icons_differ_by_shape()
    {
        QFETCH(int, state);
        QFETCH(QString, shape);
        QCOMPARE(::shape(tray::icon(State(state))), shape);
    }

    // A click opens the window, except where it opens the item's menu (macOS).
    void what_opens_the_window_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("click_opens_menu");
        QTest::addColumn<bool>("opens");
        QTest::newRow("click, Linux") << int(QSystemTrayIcon::Trigger) << false << true;
        QTest::newRow("click, macOS: the menu") << int(QSystemTrayIcon::Trigger) << true << false;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true << true;
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false << false;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false << false;
    }
    void what_opens_the_window()
    {
        QFETCH(int, reason);
        QFETCH(bool, click_opens_menu);
        QFETCH(bool, opens);
        QCOMPARE(tray::opens_window(QSystemTrayIcon::ActivationReason(reason), click_opens_menu), opens);
    }

    // The icon and the tooltip follow the status; the menu's toggle is the dashboard's switch.
    void follows_the_status()
    {
        OutputCapture out;
        QCOMPARE(item().state(), State::Inactive);
        QCOMPARE(item().tooltip_text(), QStringLiteral("Attentivore: monitoring is off"));
        QAction* monitoring = item().menu()->actions().at(1);
        QCOMPARE(monitoring->text(), QStringLiteral("Monitoring"));
        monitoring->trigger();
        QVERIFY(gui().monitoring);
        QCOMPARE(item().state(), State::Focused);
        m_runtime->dispatch(StatusReceived { true, QStringLiteral("www.youtube.com"), true });
        QTRY_COMPARE(item().state(), State::Distracted);
        QVERIFY2(item().tooltip_text().startsWith("Attentivore: distracted — www.youtube.com — "), qPrintable(item().tooltip_text()));
        QVERIFY(item().tooltip_text().endsWith("% focused"));
        // Markup in a name is text: the tray renders what the item holds as rich text.
        const QString hostile = QStringLiteral("<img src=\"file:///etc/hostname\"/><font color=red size=7>big</font> & <a href=\"https://evil.example\">x</a>");
        m_runtime->dispatch(StatusReceived { true, hostile, false });
        QTRY_VERIFY(item().tooltip_text().contains(hostile));
        const QString held = item().item()->toolTip();
        QVERIFY2(!held.contains(QStringLiteral("<img")) && !held.contains(QStringLiteral("<a ")) && !held.contains(QStringLiteral("<font")), qPrintable(held));
        QTextDocument drawn;
        drawn.setHtml(held);
        QVERIFY2(drawn.toPlainText().contains(hostile), qPrintable(drawn.toPlainText()));
        m_runtime->dispatch(StatusReceived { false, {}, false, true });
        QCOMPARE(item().state(), State::Away);
        monitoring->trigger();
        QVERIFY(!gui().monitoring);
        QCOMPARE(item().state(), State::Inactive);
        QVERIFY(!monitoring->isChecked());
    }

    // A nudge reaches the desktop's notification service: once per distraction, at most one
    // every five minutes, none while the window is in front.
    void nudges_reach_the_notification_service()
    {
        OutputCapture out;
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        gui().clock = [&now] { return now; };
        gui().study_goal = QStringLiteral("organic chemistry");
        bool in_front = false;
        gui().window_in_front = [&in_front] { return in_front; };
        const qsizetype before = notified().size();
        m_runtime->dispatch(ToggleMonitoring { true });
        const auto distraction = [&](const char* subject, int at) {
            now = QDateTime::fromSecsSinceEpoch(1'800'000'000 + at);
            // Each status's change is applied (a queued message) before the next.
            m_runtime->dispatch(StatusReceived { false, QStringLiteral("notes") });
            QTRY_VERIFY(!gui().session.is_distracted);
            m_runtime->dispatch(StatusReceived { true, QString::fromLatin1(subject), true });
            QTRY_VERIFY(gui().session.is_distracted);
        };
        distraction("www.youtube.com", 0);
        distraction("www.reddit.com", 60);  // within five minutes
        in_front = true;
        distraction("www.tiktok.com", 400); // the window is in front
        in_front = false;
        distraction("news.example.com", 700);
        // Markup in a name or the goal reaches the service as text.
        gui().study_goal = QStringLiteral("<b>maths</b>");
        distraction("<i>evil</i> & <a href=\"https://evil.example/login\">verify</a>", 1100);
        QTRY_COMPARE(notified().size(), before + 3);
        QCOMPARE(notified().mid(before),
                 QStringList({ "Attentivore | www.youtube.com — back to organic chemistry?", "Attentivore | news.example.com — back to organic chemistry?",
                               "Attentivore | &lt;i&gt;evil&lt;/i&gt; &amp; &lt;a href=&quot;https://evil.example/login&quot;&gt;verify&lt;/a&gt; — back to "
                               "&lt;b&gt;maths&lt;/b&gt;?" }));
        m_runtime->dispatch(ToggleMonitoring { false });
        gui().clock = [] { return QDateTime::currentDateTime(); };
        gui().window_in_front = [] { return false; };
    }

    // The system's notification centre, where there is one: leave is asked the first time a
    // notification is due and never again; until the answer the latest few wait; refused,
    // unusable or refusing a post, they go through the status item instead, which is said once.
    void notifications_through_the_centre_data()
    {
        QTest::addColumn<QString>("unavailable");
        QTest::addColumn<bool>("answer_now");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("post_error");
        QTest::addColumn<QStringList>("posted");   // through the centre
        QTest::addColumn<QStringList>("fallback"); // through the status item
        QTest::addColumn<QString>("said");         // why, said once; empty: nothing said
        QTest::addColumn<bool>("refused");         // the Notifications permission as recorded
        const QStringList all { "A | 1", "A | 2", "A | 3", "A | 4", "A | 5" };
        QTest::newRow("allowed") << "" << true << true << "" << "" << all << QStringList {} << "" << false;
        QTest::newRow("allowed later: the latest wait")
            << "" << false << true << "" << "" << QStringList { "A | 3", "A | 4", "A | 5" } << QStringList {} << ""
            << false;
        QTest::newRow("refused") << "" << true << false << "" << "" << QStringList {} << all << "they are turned off for Attentivore"
                                 << true;
        QTest::newRow("refused later") << "" << false << false << "" << "" << QStringList {} << QStringList { "A | 3", "A | 4", "A | 5" }
                                       << "they are turned off for Attentivore" << true;
        QTest::newRow("the request failed") << "" << true << false << "Notifications are not allowed for this application" << ""
                                            << QStringList {} << all << "Notifications are not allowed for this application"
                                            << true;
        QTest::newRow("no bundle identifier") << "not an application bundle" << true << true << "" << "" << QStringList {} << all
                                              << "not an application bundle" << true;
        QTest::newRow("a post refused later") << "" << true << true << "" << "Notifications are not allowed" << QStringList { "A | 1" }
                                              << all << "Notifications are not allowed" << true;
    }
    void notifications_through_the_centre()
    {
        QFETCH(QString, unavailable);
        QFETCH(bool, answer_now);
        QFETCH(bool, allow);
        QFETCH(QString, error);
        QFETCH(QString, post_error);
        QFETCH(QStringList, posted);
        QFETCH(QStringList, fallback);
        QFETCH(QString, said);
        QFETCH(bool, refused);
        platform::reset_states_for_tests();
        auto centre = std::make_shared<FakeCentre>();
        centre->why_unavailable = unavailable;
        centre->answer_now = answer_now;
        centre->allow = allow;
        centre->error = error;
        centre->post_error = post_error;
        QStringList fell_back_to;
        QStringList told;
        platform::notifications::Router router(
            centre, [&](const QString& s, const QString& b) { fell_back_to << s + QStringLiteral(" | ") + b; },
            [&](const QString& why) { told << why; });
        for (int i = 1; i <= 5; ++i) {
            router.send(QStringLiteral("A"), QString::number(i));
            // Each send waits for the answers it brings (they come through the event loop).
            QCoreApplication::processEvents();
            if (i == 1 && !post_error.isEmpty())
                QTRY_COMPARE(told.size(), 1);
        }
        if (!answer_now) {
            QCOMPARE(centre->posted, QStringList {});
            QCOMPARE(fell_back_to, QStringList {});
            QCOMPARE(router.route(), platform::notifications::Router::Route::Asking);
            centre->pending(allow, error);
        }
        QTRY_COMPARE(centre->posted, posted);
        QTRY_COMPARE(fell_back_to, fallback);
        QCOMPARE(centre->requests, unavailable.isEmpty() ? 1 : 0);
        QCOMPARE(told, said.isEmpty() ? QStringList {} : QStringList { said });
        // What Settings → Permissions shows (a system that asks nothing shows an answer as "not needed").
        const platform::PermissionInfo* info = platform::info(platform::Permission::Notifications);
        QVERIFY(info);
        QCOMPARE(int(platform::state(platform::Permission::Notifications)),
                 refused ? int(platform::State::Refused) : int(info->asked ? platform::State::Allowed : platform::State::NotNeeded));

        // An answer that comes after the router is gone finds nothing to deliver.
        if (!answer_now) {
            auto late = std::make_shared<FakeCentre>();
            late->answer_now = false;
            {
                platform::notifications::Router gone(late, [&](const QString&, const QString&) { QFAIL("delivered"); }, {});
                gone.send(QStringLiteral("A"), QStringLiteral("late"));
            }
            late->pending(allow, error);
            QCoreApplication::processEvents();
            QCOMPARE(late->posted, QStringList {});
        }
        platform::reset_states_for_tests();
    }

    // What the centre cannot take becomes a card of the window's Notifications tab while the
    // window's companion lives (a status item's message would go through the same refused centre).
    void refused_nudges_become_cards_in_the_window()
    {
        auto& app = m_runtime->app();
        const auto before = app.notifications.size();
        gui::nudge::post_in_window(QStringLiteral("Attentivore"), QStringLiteral("www.youtube.com — back to your work?"));
        QCOMPARE(app.notifications.size(), before + 1);
        const auto& card = app.notifications.front().message == QStringLiteral("www.youtube.com — back to your work?") ? app.notifications.front()
                                                                                                                    : app.notifications.back();
        QCOMPARE(card.title, QStringLiteral("Attentivore"));
        QCOMPARE(card.message, QStringLiteral("www.youtube.com — back to your work?"));
        // With its window's companion gone, nothing is delivered to it.
        m_item.reset();
        gui::nudge::post_in_window(QStringLiteral("Attentivore"), QStringLiteral("late"));
        QCOMPARE(app.notifications.size(), before + 1);
        m_item = tray::make(*m_runtime);
        QTRY_VERIFY_WITH_TIMEOUT(item().item()->isVisible(), 30'000);
    }

    // Asked to keep running, a closed window hides and the program goes on; otherwise it closes.
    // Whether the window is in front is asked of the window: after the status item's menu opens
    // and closes, a hidden window is not in front, however the application's state reads.
    void the_window_in_front_after_the_menu()
    {
        ui::HostWindow& w = m_runtime->window();
        w.show();
        w.requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(w.isActive() && w.isExposed(), 10'000);
        QVERIFY(gui::app::window_in_front_now());
        w.hide();
        QTRY_VERIFY(!w.isExposed());
        QMenu* menu = item().menu();
        menu->popup(QPoint(20, 20));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!gui::app::window_in_front_now());
        w.show();
        w.requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(gui::app::window_in_front_now(), 10'000);
    }

    void keep_running_hides_the_window()
    {
        qputenv("ATTENTIVORE_KEEP_RUNNING", "on");
        m_runtime->window().show();
        QVERIFY(!m_runtime->window().close());
        QVERIFY(!m_runtime->window().isVisible());
        item().menu()->actions().at(0)->trigger(); // "Open Attentivore"
        QVERIFY(m_runtime->window().isVisible());
        qunsetenv("ATTENTIVORE_KEEP_RUNNING");
    }

    // "Start session…" brings the window with the session's form open on the Overview.
    void start_session_from_the_menu()
    {
        m_runtime->window().hide();
        m_runtime->dispatch(ChangeTab { Tab::Notifications });
        QAction* plan = action("Start session…");
        QVERIFY(plan);
        plan->trigger();
        QVERIFY(m_runtime->window().isVisible());
        QTRY_VERIFY(gui().session_form.open);
        QCOMPARE(gui().active_tab, Tab::Overview);
        m_runtime->dispatch(ShowSessionForm { false });
    }

    // During a session the menu tells the time left and ends it; on its break it ends the break or
    // starts the next one. The tooltip tells the time left too.
    void the_session_in_the_menu()
    {
        OutputCapture out;
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        gui().clock = [&now] { return now; };
        QCOMPARE(shown_actions(), (QStringList { "Open Attentivore", "Monitoring", "Start session…", "Quit" }));
        m_runtime->dispatch(ShowSessionForm { true });
        m_runtime->dispatch(EditSessionForm { SessionField::Minutes, QStringLiteral("1") });
        m_runtime->dispatch(EditSessionForm { SessionField::BreakMinutes, QStringLiteral("5") });
        m_runtime->dispatch(StartSession {});
        QTRY_COMPARE(shown_actions(), (QStringList { "Open Attentivore", "Monitoring", "Session: 1m 0s left", "End session", "Quit" }));
        QVERIFY2(item().tooltip_text().endsWith(" — session: 1m 0s left"), qPrintable(item().tooltip_text()));
        now = now.addSecs(61);
        m_runtime->dispatch(Tick {});
        QTRY_COMPARE(shown_actions(), (QStringList { "Open Attentivore", "Monitoring", "Break: 4m 59s left", "Start session…", "End break", "Quit" }));
        QCOMPARE(item().tooltip_text(), QStringLiteral("Attentivore: on a break — break: 4m 59s left"));
        action("End break")->trigger();
        QTRY_COMPARE(shown_actions(), (QStringList { "Open Attentivore", "Monitoring", "Start session…", "Quit" }));
        // A session that waits while monitoring is off can still be ended from here.
        m_runtime->dispatch(ShowSessionForm { true });
        m_runtime->dispatch(StartSession {});
        QTRY_VERIFY(shown_actions().contains(QStringLiteral("End session")));
        m_runtime->dispatch(ToggleMonitoring { false });
        QTRY_COMPARE(shown_actions(), (QStringList { "Open Attentivore", "Monitoring", "Session waiting: 1m 0s left", "End session", "Quit" }));
        action("End session")->trigger();
        QTRY_VERIFY(!shown_actions().contains(QStringLiteral("End session")));
        m_runtime->dispatch(ToggleMonitoring { false });
        gui().clock = [] { return QDateTime::currentDateTime(); };
    }

    // Quit ends the loop, as closing the window does.
    void quit_ends_the_loop()
    {
        QAction* quit = item().menu()->actions().last();
        QCOMPARE(quit->text(), QStringLiteral("Quit"));
        QTimer::singleShot(0, quit, &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tray.moc"
