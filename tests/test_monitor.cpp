#include "history/session_request.h"
#include "utils/notices.h"
#include "app/monitor.h"
#include "app/plan.h"
#include "support/files.h"
#include "config/settings_file.h"
#include "app/ble.h"
#include "support/capture.h"
#include "support/fake_central.h"
#include "support/http_server.h"
#include "utils/ai.h"
#include "support/settings.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <QScopeGuard>
#include <QTest>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace app;
using namespace app::monitor;
namespace notices = utils::notices;
using gui::models::Notification;
using gui::models::NotificationType;

namespace {

// Scripted answers for the cycle's outside calls; records what it was asked.
class FakeProbes final : public Probes {
public:
    std::deque<std::expected<QString, utils::Error>> apps;
    QStringList names; // every name of the applications in `apps`, when they have more than one
    std::deque<std::optional<QString>> urls;
    std::deque<bool> screenshots_ok;
    std::deque<std::expected<bool, utils::Error>> verdicts;
    QStringList relay;
    QStringList url_requests;
    QStringList ai_paths;
    int screenshot_calls = 0, ai_calls = 0;

    std::expected<utils::system::FrontApp, utils::Error> active_app_name() override
    {
        ++app_calls;
        auto a = apps.front();
        if (apps.size() > 1)
            apps.pop_front();
        if (a && !names.isEmpty())
            return utils::system::FrontApp(*a, names);
        return a;
    }
    std::optional<QString> browser_url(const QString& app) override
    {
        url_requests << app;
        auto u = urls.front();
        if (urls.size() > 1)
            urls.pop_front();
        return u;
    }
    std::expected<void, utils::Error> capture_screenshot(const QString& path) override
    {
        ++screenshot_calls;
        bool ok = screenshots_ok.empty() ? true : screenshots_ok.front();
        if (screenshots_ok.size() > 1)
            screenshots_ok.pop_front();
        if (path != SCREENSHOT_PATH || !ok)
            return std::unexpected(utils::Error("No screens found"));
        QFile image(path);
        if (!image.open(QIODevice::WriteOnly) || image.write("\xff\xd8 an image") < 0)
            return std::unexpected(utils::Error("could not write"));
        return {};
    }
    bool image_there_when_asked = false;
    std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) override
    {
        ++ai_calls;
        ai_paths << path;
        image_there_when_asked = QFile::exists(path);
        if (during_ai)
            during_ai();
        if (ai_answer)
            return ai_answer();
        auto v = verdicts.front();
        if (verdicts.size() > 1)
            verdicts.pop_front();
        return v;
    }
    void send_ble_command(const QString& command) override
    {
        relay << command;
        if (relay_hook)
            relay_hook(command);
        ++relay_calls;
    }
    void release_relay() override
    {
        ++releases;
        if (release_hook)
            release_hook();
    }
    platform::presence::Source* presence() override { return presence_source; }
    platform::presence::Source* presence_source = nullptr;
    int app_calls = 0;
    std::atomic<int> relay_calls { 0 };
    int releases = 0;
    std::function<void(const QString&)> relay_hook;
    std::function<void()> release_hook;
    std::function<void()> during_ai;
    std::function<std::expected<bool, utils::Error>()> ai_answer; // instead of the scripted verdicts
};

// Presence as the test sets it.
class FakePresence final : public platform::presence::Source {
public:
    platform::presence::Reading reading;
    platform::presence::Reading read() override { return reading; }
    bool playback() override { return false; }
    QStringList in_use() const override { return { QStringLiteral("test") }; }
};

class ManualInterrupt final : public InterruptSource {
public:
    void start(const std::shared_ptr<channel::Notifier>& n) override
    {
        std::lock_guard guard(m_mutex);
        m_notifier = n;
    }
    bool triggered() const override { return m_triggered; }
    void fire()
    {
        m_triggered = true;
        std::lock_guard guard(m_mutex);
        if (m_notifier)
            m_notifier->notify();
    }

private:
    std::atomic<bool> m_triggered { false };
    std::mutex m_mutex;
    std::shared_ptr<channel::Notifier> m_notifier;
};

// A loop with its channels, for driving cycles directly.
struct Harness {
    channel::Sender<bool> monitoring_tx;
    channel::Receiver<Notification> notifications_rx;
    channel::Receiver<app::Status> status_rx;
    channel::Sender<channel::Signal> shutdown_tx;
    FakeProbes probes;
    ManualInterrupt interrupt;
    utils::StopSource stop;
    std::unique_ptr<MonitorLoop> loop;

    explicit Harness(history::Store* history = nullptr)
        : Harness([history] { return history; })
    {
    }
    // The history opened by the loop, on its own thread (a store is used where it was opened).
    explicit Harness(std::function<history::Store*()> open_history)
        : Harness(channel::make_channel<bool>(16), channel::make_channel<Notification>(16), channel::make_channel<app::Status>(16),
                  channel::make_channel<channel::Signal>(16), std::move(open_history))
    {
    }

    Harness(std::pair<channel::Sender<bool>, channel::Receiver<bool>> m,
            std::pair<channel::Sender<Notification>, channel::Receiver<Notification>> n,
            std::pair<channel::Sender<app::Status>, channel::Receiver<app::Status>> s,
            std::pair<channel::Sender<channel::Signal>, channel::Receiver<channel::Signal>> sh, std::function<history::Store*()> open_history)
        : monitoring_tx(std::move(m.first))
        , notifications_rx(std::move(n.second))
        , status_rx(std::move(s.second))
        , shutdown_tx(std::move(sh.first))
    {
        loop = std::make_unique<MonitorLoop>(
            MonitorChannels { std::move(m.second), std::move(n.first), std::move(s.first), std::move(sh.second) }, probes, interrupt,
            stop.get_token(), std::move(open_history));
    }

    std::vector<Notification> notifications()
    {
        std::vector<Notification> out;
        while (auto n = notifications_rx.try_recv())
            out.push_back(*n);
        return out;
    }
    // What the program's close does: the stop request with the shutdown signal.
    void shut_down()
    {
        stop.request_stop();
        shutdown_tx.send(channel::Signal {});
    }

    std::vector<app::Status> status_list()
    {
        std::vector<app::Status> out;
        while (auto s = status_rx.try_recv())
            out.push_back(*s);
        return out;
    }
    std::vector<bool> statuses()
    {
        std::vector<bool> out;
        while (auto s = status_rx.try_recv())
            out.push_back((*s).distracted);
        return out;
    }
};

QStringList titles(const std::vector<Notification>& ns)
{
    QStringList out;
    for (const auto& n : ns)
        out << n.title + QStringLiteral(" | ") + n.message + QStringLiteral(" | ") + gui::models::notification::to_string(n.notification_type);
    return out;
}

utils::Error err(const char* m) { return utils::Error(QString::fromUtf8(m)); }

} // namespace

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    // Away for want of input: the threshold's stretch since the last input is re-marked as away in
    // the history, and the dashboard is told how long it has been; a lock starts away at once.
    void away_for_want_of_input_takes_its_stretch()
    {
        OutputCapture out;
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        Harness h(store->get());
        FakePresence presence;
        h.probes.presence_source = &presence;
        h.probes.apps = { QStringLiteral("xcode") };
        qputenv("ATTENTIVORE_AWAY_SECONDS", "20");
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = start;
        h.loop->wall = [&] { return now; };
        std::vector<app::Status> statuses;
        for (int second = 0; second <= 40; ++second) {
            now = start.addSecs(second);
            presence.reading.idle = std::chrono::seconds(std::max(0, second - 10)); // the last input at 10 s
            h.loop->run_cycle();
            std::ranges::move(h.status_list(), std::back_inserter(statuses));
        }
        qunsetenv("ATTENTIVORE_AWAY_SECONDS");
        QCOMPARE(out.out().filter("Away").join('|'), QStringLiteral("Away: no input for 20 s"));
        const auto away = std::ranges::find_if(statuses, [](const app::Status& st) { return st.away; });
        QVERIFY(away != statuses.end());
        QCOMPARE(away->away_for_secs, 20);
        QStringList seen;
        for (const history::Interval& i : (*store)->intervals(start, now))
            seen << QStringLiteral("%1 %2-%3").arg(i.away ? "away" : i.app).arg(start.secsTo(i.start)).arg(start.secsTo(i.end));
        QCOMPARE(seen, (QStringList { "xcode 0-10", "away 10-30", "away 30-40" }));
    }

    // Nobody there: said once, the light OFF, the dashboard told once, no probe until they are
    // back; then the time away is said and the cycle runs as before.
    void away_until_back()
    {
        OutputCapture out;
        Harness h;
        FakePresence presence;
        h.probes.presence_source = &presence;
        h.probes.apps = { QStringLiteral("spotify") };
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        h.loop->wall = [&] { return now; };
        h.loop->run_cycle();
        QCOMPARE(h.probes.relay, QStringList { "ON" });
        (void)h.statuses();

        presence.reading.locked = true;
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(1);
            h.loop->run_cycle();
        }
        QCOMPARE(out.out().filter("Away").join('|'), QStringLiteral("Away: screen locked"));
        QCOMPARE(h.probes.app_calls, 1);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF" }));
        auto away = h.status_rx.try_recv();
        QVERIFY(away && (*away).away);
        QVERIFY(h.statuses().empty());

        presence.reading.locked = false;
        now = now.addSecs(123); // away from the first locked cycle on: 125 s
        h.loop->run_cycle();
        QCOMPARE(out.out().filter("Back").join('|'), QStringLiteral("Back after 2m 5s"));
        QCOMPARE(h.probes.app_calls, 2);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF", "ON" }));
        QCOMPARE(h.statuses(), std::vector<bool> { true });
    }

    // A planned break: no probe, screenshot or AI check, the light OFF, the dashboard told once,
    // and the time kept apart in the history; afterwards the cycle runs as before.
    void a_break_suppresses_verdicts_and_the_light()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        OutputCapture out;
        Harness h(store->get());
        h.probes.apps = { QStringLiteral("spotify") };
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        h.loop->wall = [&] { return now; };
        h.loop->run_cycle();
        (void)h.statuses();
        app::plan::set_on_break(true);
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(1);
            h.loop->run_cycle();
        }
        app::plan::set_on_break(false);
        QCOMPARE(h.probes.app_calls, 1);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF" }));
        auto rest = h.status_rx.try_recv();
        QVERIFY(rest && (*rest).on_break && !(*rest).distracted);
        QVERIFY(h.statuses().empty());
        QCOMPARE(out.out().filter("break", Qt::CaseInsensitive), QStringList { "On a break: nothing is checked until it ends" });
        now = now.addSecs(1);
        h.loop->run_cycle();
        QCOMPARE(h.probes.app_calls, 2);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF", "ON" }));
        QVERIFY(out.out().contains("Break over: monitoring again"));
        QStringList seen;
        for (const auto& i : (*store)->intervals(now.addSecs(-10), now.addSecs(1)))
            seen << QStringLiteral("%1 %2 %3").arg(i.app, i.on_break ? "break" : i.distracted ? "distracted" : "focused").arg(i.start.secsTo(i.end));
        QCOMPARE(seen, QStringList({ "spotify distracted 1", " break 3", "spotify distracted 0" }));
    }

    // Without a relay light: said once when monitoring starts, then nothing is sent, ever.
    void no_relay_light()
    {
        qputenv("ATTENTIVORE_RELAY", "none");
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("spotify") };
        std::thread loop([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().count("Active app: spotify") >= 2, 20000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 20000);
        h.shut_down();
        loop.join();
        qunsetenv("ATTENTIVORE_RELAY");
        QCOMPARE(out.out().filter("relay light").size(), 1);
        QVERIFY(out.out().contains("No relay light: none is looked for, and the light is not switched (Settings: Relay light)"));
        QCOMPARE(h.probes.relay_calls.load(), 0);
    }

    // The time between two cycles is counted in the history only when they follow one another:
    // a gap (sleep, a stopped process, a clock jump either way) ends the stretch at the last
    // cycle before it; a long cycle (a slow AI answer) is no gap.
    void gaps_in_the_history_data()
    {
        QTest::addColumn<bool>("slow_first"); // the first cycle waits 40 s for the AI's answer
        QTest::addColumn<QList<int>>("starts"); // each cycle's start, in seconds
        QTest::addColumn<QStringList>("stretches");
        QTest::newRow("one after another") << false << QList<int> { 0, 1, 2, 3 } << QStringList { "0-3" };
        QTest::newRow("asleep in between") << false << QList<int> { 0, 1, 2, 600, 601 } << QStringList { "0-2", "600-601" };
        QTest::newRow("clock set back") << false << QList<int> { 100, 101, 102, 50, 51 } << QStringList { "50-51", "100-102" };
        QTest::newRow("a slow answer") << true << QList<int> { 0, 41, 42 } << QStringList { "40-42" };
    }
    void gaps_in_the_history()
    {
        QFETCH(bool, slow_first);
        QFETCH(QList<int>, starts);
        QFETCH(QStringList, stretches);
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        Harness h(store->get());
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = base;
        h.loop->wall = [&] { return now; };
        if (slow_first) {
            // A page on no list, judged schoolwork after 40 s; its verdict is kept afterwards.
            h.probes.apps = { QStringLiteral("safari") };
            h.probes.urls = { QStringLiteral("https://www.example.com/") };
            h.probes.verdicts = { true };
            h.probes.during_ai = [&] { now = now.addSecs(40); };
        } else {
            h.probes.apps = { QStringLiteral("notes") };
        }
        for (int start : starts) {
            now = base.addSecs(start);
            h.loop->run_cycle();
        }
        QCOMPARE(h.probes.ai_calls, slow_first ? 1 : 0);
        QStringList seen;
        for (const auto& i : (*store)->intervals(base.addSecs(-10), base.addSecs(1000)))
            seen << QStringLiteral("%1-%2").arg(base.secsTo(i.start)).arg(base.secsTo(i.end));
        QCOMPARE(seen, stretches);
    }

    // The student's lists come before the built-in ones and the AI.
    void the_students_lists_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<int>("captures");
        QTest::newRow("always distracting beats the built-in list") << "safari" << "https://www.khanacademy.org/x" << true << 0;
        QTest::newRow("study site, no AI") << "safari" << "https://sub.example.com/page" << false << 0;
        QTest::newRow("never screenshot") << "safari" << "https://private.example.org/" << true << 0;
        QTest::newRow("not on a list goes to the AI") << "safari" << "https://other.org/" << false << 1;
        QTest::newRow("focus application") << "anki" << "" << false << 0;
        QTest::newRow("a look-alike host is not below a site") << "safari" << "https://notexample.com/" << false << 1;
        // Pages: a page that always distracts beats its study site; a study page beats sites
        // never to capture and the AI; another page of the same site is judged as before.
        QTest::newRow("page that always distracts, on a study site") << "safari" << "https://sub.example.com/feed?utm=x#top" << true << 0;
        QTest::newRow("study page on a site never to capture") << "safari" << "https://private.example.org/notes/?page=2" << false << 0;
        QTest::newRow("study page on a site that always distracts") << "safari" << "https://www.khanacademy.org/lecture" << true << 0;
        QTest::newRow("study page among unknown pages") << "safari" << "https://www.youtube.com/watch?v=abc&t=42s" << false << 0;
        QTest::newRow("another page of that site goes to the AI") << "safari" << "https://www.youtube.com/watch?v=xyz" << false << 1;
        QTest::newRow("application that always distracts, even a focus one") << "xcode" << "" << true << 0;
        QTest::newRow("always distracting beats the student's focus list") << "steam" << "" << true << 0;
    }
    void the_students_lists()
    {
        QFETCH(QString, app);
        QFETCH(QString, url);
        QFETCH(bool, distracted);
        QFETCH(int, captures);
        config::settings_file::Values mine;
        mine.focus_apps = { "anki" };
        mine.study_sites = { "example.com" };
        mine.distracting_sites = { "khanacademy.org" };
        mine.never_screenshot = { "private.example.org" };
        mine.distracting_pages = { "sub.example.com/feed" };
        mine.study_pages = { "private.example.org/notes?page=2", "www.khanacademy.org/lecture", "www.youtube.com/watch?v=abc" };
        mine.distracting_apps = { "xcode", "steam" };
        mine.focus_apps << "steam";
        const OwnSettings own(mine);
        OutputCapture out;
        Harness h;
        h.probes.apps = { app };
        h.probes.urls = { url };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        QCOMPARE((*h.status_rx.try_recv()).distracted, distracted);
        QCOMPARE(h.probes.screenshot_calls, captures);
        if (QTest::currentDataTag() == QLatin1String("never screenshot"))
            QVERIFY(out.out().contains("Not captured: private.example.org is a site never to screenshot; counted as a distraction"));
    }

    // However a host is written, in the page's address or in the list, it is one host: a site
    // never to screenshot is never captured, a study site is study.
    void hosts_however_written_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("listed");
        QTest::newRow("trailing dot") << "mybank.com" << "https://mybank.com./accounts" << true;
        QTest::newRow("capitals and an encoded dot") << "mybank.com" << "https://MYBANK.COM%2e/x" << true;
        QTest::newRow("source view") << "mybank.com" << "view-source:https://mybank.com/accounts" << true;
        QTest::newRow("blob") << "mybank.com" << "blob:https://mybank.com/3f1c-77" << true;
        QTest::newRow("below the site") << "mybank.com" << "https://login.mybank.com/" << true;
        QTest::newRow("entry in ASCII form, Unicode host") << "xn--bcher-kva.de" << "https://bücher.de/konto" << true;
        QTest::newRow("entry in Unicode, ASCII host") << "bücher.de" << "https://xn--bcher-kva.de/konto" << true;
        QTest::newRow("entry with capitals and a dot") << "MyBank.COM." << "https://mybank.com/" << true;
        QTest::newRow("entry written as an address") << "https://mybank.com/login?x=1" << "https://mybank.com/accounts" << true;
        QTest::newRow("look-alike") << "mybank.com" << "https://notmybank.com/" << false;
        QTest::newRow("the site in the path") << "mybank.com" << "https://evil.example/mybank.com" << false;
    }
    void hosts_however_written()
    {
        QFETCH(QString, entry);
        QFETCH(QString, url);
        QFETCH(bool, listed);
        for (const bool never_shot : { true, false }) {
            config::settings_file::Values mine;
            (never_shot ? mine.never_screenshot : mine.study_sites) = { entry };
            const OwnSettings own(mine);
            OutputCapture out;
            Harness h;
            h.probes.apps = { "safari" };
            h.probes.urls = { url };
            h.probes.verdicts = { true };
            h.loop->run_cycle();
            QCOMPARE(h.probes.screenshot_calls, listed ? 0 : 1);
            if (listed)
                QCOMPARE((*h.status_rx.try_recv()).distracted, never_shot);
        }
    }

    // A distraction counts, and the light goes ON, once it has lasted the grace period; any
    // focused cycle starts the wait again. With no grace period it counts at once.
    void grace_period_data()
    {
        QTest::addColumn<int>("grace");
        QTest::addColumn<QList<int>>("at");
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<QList<bool>>("statuses");
        QTest::addColumn<QStringList>("relay");
        QTest::newRow("none: at once") << 0 << QList<int> { 0, 1 } << QStringList { "spotify" } << QList<bool> { true, true }
                                       << QStringList { "ON", "ON" };
        QTest::newRow("five seconds") << 5 << QList<int> { 0, 2, 4, 5, 6 } << QStringList { "spotify" }
                                      << QList<bool> { false, false, false, true, true } << QStringList { "OFF", "OFF", "OFF", "ON", "ON" };
        QTest::newRow("focus starts the wait again")
            << 5 << QList<int> { 0, 3, 4, 8, 9 } << QStringList { "spotify", "xcode", "spotify" }
            << QList<bool> { false, false, false, false, true } << QStringList { "OFF", "OFF", "OFF", "OFF", "ON" };
        QTest::newRow("a sleep starts the wait again") << 5 << QList<int> { 0, 3, 600, 604, 605 } << QStringList { "spotify" }
                                                       << QList<bool> { false, false, false, false, true }
                                                       << QStringList { "OFF", "OFF", "OFF", "OFF", "ON" };
    }
    void grace_period()
    {
        QFETCH(int, grace);
        QFETCH(QList<int>, at);
        QFETCH(QStringList, apps);
        QFETCH(QList<bool>, statuses);
        QFETCH(QStringList, relay);
        config::settings_file::Values mine;
        mine.grace_seconds = grace;
        const OwnSettings own(mine);
        OutputCapture out;
        Harness h;
        for (const QString& a : apps)
            h.probes.apps.push_back(a);
        const auto start = std::chrono::steady_clock::now();
        int now = 0;
        h.loop->clock = [&] { return start + std::chrono::seconds(now); };
        for (int t : at) {
            now = t;
            h.loop->run_cycle();
        }
        const auto got = h.statuses();
        QCOMPARE(QList<bool>(got.begin(), got.end()), statuses);
        QCOMPARE(h.probes.relay, relay);
        if (grace > 0)
            QVERIFY(out.out().contains("Distraction detected: spotify. Within the grace period (5 s left); light stays OFF."));
    }

    // The status names what it is about; a correction to the lists takes effect at the next
    // cycle, and the verdict kept for the page is asked again once the lists change.
    void corrections_take_effect_at_the_next_cycle()
    {
        const OwnSettings own;
        OutputCapture out;
        Harness h;
        h.probes.apps = { "safari", "safari", "safari", "safari", "spotify", "firefox" };
        h.probes.urls = { "https://other.org/lecture", "https://other.org/lecture", "https://other.org/lecture",
                          "https://other.org/lecture", std::nullopt };
        h.probes.verdicts = { false, false };
        h.loop->run_cycle();
        h.loop->run_cycle(); // the kept verdict
        QCOMPARE(h.probes.screenshot_calls, 1);
        // Each status in words: the verdict, the subject, how it was judged, the page.
        const auto told = [](const app::Status& s) {
            return QStringLiteral("%1 %2 %3 %4").arg(s.distracted ? "distracted" : "focused", s.subject, history::to_string(s.reason), s.page);
        };
        auto first = h.status_rx.try_recv();
        QCOMPARE(told(*first), QStringLiteral("distracted other.org AI check other.org/lecture"));

        auto v = config::settings_file::current();
        v.study_sites << "other.org";
        QVERIFY(config::settings_file::change(v));
        h.loop->run_cycle();
        QCOMPARE(h.probes.screenshot_calls, 1);
        v.study_sites.clear();
        QVERIFY(config::settings_file::change(v));
        h.loop->run_cycle(); // asked again, not the verdict kept from before
        QCOMPARE(h.probes.screenshot_calls, 2);
        h.loop->run_cycle();
        h.loop->run_cycle();

        std::vector<app::Status> rest;
        while (auto s = h.status_rx.try_recv())
            rest.push_back(*s);
        QCOMPARE(rest.size(), 5u);
        QCOMPARE(told(rest[0]), QStringLiteral("distracted other.org earlier AI check other.org/lecture"));
        QCOMPARE(told(rest[1]), QStringLiteral("focused other.org your lists other.org/lecture"));
        QCOMPARE(told(rest[2]), QStringLiteral("distracted other.org AI check other.org/lecture"));
        QCOMPARE(told(rest[3]), QStringLiteral("distracted spotify not a focus application "));
        QVERIFY(!rest[3].site && rest[4].site);
        QCOMPARE(told(rest[4]), QStringLiteral("distracted  check failed ")); // a browser whose page could not be read: nothing to correct
    }

    // Each cycle is remembered with its application, host, verdict and how it was reached.
    void cycles_are_remembered_in_the_history()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        OutputCapture quiet;
        Harness h(store->get());
        h.probes.apps = { "xcode", "safari", "safari", "safari", "spotify", "safari" };
        h.probes.urls = { "https://www.khanacademy.org/math", "https://example.com/a", "https://example.com/a", "https://other.org/b" };
        h.probes.verdicts = { true };
        h.probes.screenshots_ok = { true, false };
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        for (int i = 0; i < 6; ++i)
            h.loop->run_cycle();
        QStringList seen;
        for (const auto& i : (*store)->intervals(from, QDateTime::currentDateTime().addSecs(1)))
            seen << QStringLiteral("%1 %2 %3 %4").arg(i.app, i.host, i.distracted ? "distracted" : "focused", history::to_string(i.reason));
        QCOMPARE(seen, QStringList({ "xcode  focused focus application", "safari www.khanacademy.org focused educational site",
                                     "safari example.com focused AI check", "spotify  distracted not a focus application",
                                     "safari other.org distracted check failed" }));
    }

    // What the monitor prints never holds the key, even from a service that echoes the request
    // back, and no byte of outside text (an application's name, a service's answer) reaches the
    // terminal raw.
    void printed_lines_hold_no_key_and_no_control_bytes()
    {
        HttpServer server;
        CannedReply echo { 401, "Unauthorized", "text/plain", "invalid key \x1b[2J" };
        echo.echo = true;
        server.set_reply(echo);
        qputenv("ATTENTIVORE_LLM_BASE_URL", server.base_url().toUtf8());
        qputenv("GROQ_API_KEY", "gsk_monitor_secret_42");
        QTemporaryDir dir;
        const QString jpeg = dir.filePath("shot.jpg");
        write_file(jpeg, "\xff\xd8\xff\xd9");
        OutputCapture out;
        Harness h;
        h.probes.apps = { QString::fromUtf8("evil\x1b]0;owned\x07"), "safari" };
        h.probes.urls = { "https://example.com/" };
        h.probes.ai_answer = [jpeg] { return utils::ai::query_ai_for_schoolwork(jpeg); };
        h.loop->run_cycle();
        h.loop->run_cycle();
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_LLM_BASE_URL");
        QCOMPARE(server.requests().size(), 1);
        const QStringList lines = out.out() + out.err();
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY(!all.contains("gsk_monitor_secret_42"));
        QVERIFY(all.contains("Bearer [key]"));
        QVERIFY(all.contains("Active app: evil\\x1b]0;owned\\x07"));
        for (const QString& line : lines)
            QVERIFY2(std::none_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }),
                     qPrintable(line));
    }

    // Monitoring switched off ends the session (the stretch does not run on across the pause), and
    // "Reset Stats" starts a new one: what the monitor writes to a real history file.
    void sessions_in_the_history_data()
    {
        QTest::addColumn<QStringList>("steps"); // "on", "off", "cycle" (wait for one), "reset"
        QTest::addColumn<QStringList>("stretches");
        QTest::newRow("off, then on") << QStringList { "on", "cycle", "cycle", "off", "on", "cycle", "cycle" }
                                      << QStringList { "notes s1", "notes s2" };
        QTest::newRow("reset") << QStringList { "on", "cycle", "cycle", "reset", "cycle", "cycle" } << QStringList { "notes s1", "notes s2" };
        QTest::newRow("on throughout") << QStringList { "on", "cycle", "cycle", "cycle" } << QStringList { "notes s1" };
    }
    void sessions_in_the_history()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, stretches);
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        std::unique_ptr<history::Store> written; // opened and used on the loop's thread
        OutputCapture out;
        Harness h(std::function<history::Store*()>([&] {
            written = std::move(history::Store::open(path).value());
            return written.get();
        }));
        h.probes.apps = { QStringLiteral("notes") };
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        history::take_new_session_request(); // none left over from another test
        std::thread loop([&] {
            h.loop->run();
            written.reset(); // closed on the thread that opened it
        });
        int cycles = 0;
        auto switched = [&](bool on) {
            const QString line = QStringLiteral("Monitoring set to: ") + (on ? "true" : "false");
            const qsizetype before = out.out().count(line);
            h.monitoring_tx.send(on);
            QTRY_VERIFY_WITH_TIMEOUT(out.out().count(line) > before, 20000);
        };
        for (const QString& step : steps) {
            if (step == QLatin1String("cycle")) {
                ++cycles;
                QTRY_VERIFY_WITH_TIMEOUT(out.out().count("Active app: notes") >= cycles, 20000);
            } else if (step == QLatin1String("reset")) {
                history::request_new_session();
            } else {
                switched(step == QLatin1String("on"));
            }
        }
        switched(false);
        h.shut_down();
        loop.join();
        auto store = history::Store::open(path);
        QVERIFY(store);
        const QDateTime to = QDateTime::currentDateTime().addSecs(1);
        const auto intervals = (*store)->intervals(from, to);
        QStringList seen;
        for (const auto& i : intervals)
            seen << QStringLiteral("%1 s%2").arg(i.app).arg(i.session);
        QCOMPARE(seen, stretches);
        QCOMPARE((*store)->sessions(from, to).size(), size_t(stretches.size()));
        // No stretch runs across a pause: each ends before the next begins.
        for (size_t n = 1; n < intervals.size(); ++n)
            QVERIFY(intervals[n - 1].end <= intervals[n].start);
    }

    // A screenshot file left by another account can't be replaced (the shared temporary folder is
    // sticky): this account's screenshots then go to a private folder of its own.
    void screenshot_path_when_another_account_owns_the_file()
    {
        QTemporaryDir dir;
        const QString standard = dir.filePath("schoolwork_check.jpg");
        const QString mine = dir.filePath("cache/attentivore");
        QCOMPARE(screenshot_path(standard, mine), standard); // none there yet
        write_file(standard, {});
        QCOMPARE(screenshot_path(standard, mine), standard); // this account's own
        if (::geteuid() != 0)
            QSKIP("giving the file to another account needs root");
        QCOMPARE(::chown(QFile::encodeName(standard).constData(), 65534, 65534), 0);
        QCOMPARE(screenshot_path(standard, mine), mine + "/schoolwork_check.jpg");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(mine).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0700u);
    }

    void first_cycle_without_application_changed()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("visual studio code"), QStringLiteral("terminal") };
        h.loop->run_cycle();
        QVERIFY(h.notifications().empty());
        QCOMPARE(out.out(), QStringList({ "Active app: visual studio code",
                                          "No distraction detected: visual studio code. Turning light OFF." }));
        QCOMPARE(h.statuses(), std::vector<bool>({ false }));
        QCOMPARE(h.probes.relay, QStringList({ "OFF" }));

        h.loop->run_cycle();
        QCOMPARE(titles(h.notifications()),
                 QStringList({ "Application Changed | Switched from visual studio code to terminal | Info" }));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<QString>("relay");
        QTest::newRow("unknown application") << "unknown" << std::optional<QString>() << true << "ON";
        QTest::newRow("neither list") << "spotify" << std::optional<QString>() << true << "ON";
        QTest::newRow("allowed") << "notes" << std::optional<QString>() << false << "OFF";
        QTest::newRow("its own window") << "attentivore" << std::optional<QString>() << false << "OFF";
        QTest::newRow("browser without URL") << "safari" << std::optional<QString>() << true << "ON";
        QTest::newRow("educational page") << "firefox" << std::optional<QString>("https://en.wikipedia.org/wiki/Cat") << false << "OFF";
        // Firefox gives no page: where it never can (Apple events, or the stand-in osascript), a
        // tip says why its pages count as distractions.
        QTest::newRow("firefox without URL") << "firefox" << std::optional<QString>() << true << "ON";
        QTest::newRow("firefox without URL, through osascript") << "firefox" << std::optional<QString>() << true << "ON";
    }
    void classification()
    {
        QFETCH(QString, app);
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, distracted);
        QFETCH(QString, relay);
        const bool osascript = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1StringView("through osascript"));
        if (osascript)
            qputenv("ATTENTIVORE_PROBE", "osascript");
        const auto restore = qScopeGuard([] { qunsetenv("ATTENTIVORE_PROBE"); });
        OutputCapture out;
        Harness h;
        h.probes.apps = { app };
        h.probes.urls = { url };
        notices::reset_for_tests();
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.statuses(), std::vector<bool>({ distracted, distracted }));
        const bool tip = app == QLatin1StringView("firefox") && !url && !utils::system::firefox_pages_readable();
        if (osascript)
            QVERIFY(tip);
        QCOMPARE(out.out().filter(QStringLiteral("Firefox Pages Can't Be Read: ")).size(), tip ? 1 : 0);
        notices::reset_for_tests();
        relay = relay + QLatin1Char(',') + relay;
        QCOMPARE(h.probes.relay.join(QLatin1Char(',')), relay);
        QCOMPARE(out.out().last(), (distracted ? QStringLiteral("Distraction detected: ") : QStringLiteral("No distraction detected: ")) + app
                     + (distracted ? QStringLiteral(". Turning light ON.") : QStringLiteral(". Turning light OFF.")));
        QCOMPARE(h.probes.ai_calls, 0);
    }

    // The lists are matched against each of an application's names; a browser is asked by the
    // name its script knows. (The names as macOS gives them: Chrome's bundle is named "Chrome".)
    void every_name_of_the_application_counts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("distracted");
        QTest::addColumn<QString>("asked");
        QTest::newRow("visual studio code, old executable") << QStringList { "code", "electron", "visual studio code" } << false << "";
        QTest::newRow("visual studio code, new executable") << QStringList { "code", "visual studio code" } << false << "";
        QTest::newRow("iterm2, by its bundle's file") << QStringList { "iterm2", "iterm" } << false << "";
        QTest::newRow("wezterm, on no list") << QStringList { "wezterm", "wezterm-gui" } << true << "";
        QTest::newRow("chrome, by its executable") << QStringList { "chrome", "google chrome" } << false << "google chrome";
        // As Linux gives them: the window's class, then the lists' names for it.
        QTest::newRow("chromium, read as chrome") << QStringList { "chromium", "google chrome" } << false << "google chrome";
        QTest::newRow("firefox esr, read as firefox") << QStringList { "firefox-esr", "firefox" } << false << "firefox";
        QTest::newRow("a document viewer, linux's own") << QStringList { "evince", "document viewer" } << false << "";
    }
    void every_name_of_the_application_counts()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, distracted);
        QFETCH(QString, asked);
        OutputCapture out;
        Harness h;
        h.probes.apps = { names.first() };
        h.probes.names = names;
        h.probes.urls = { std::optional<QString>("https://en.wikipedia.org/wiki/Cat") };
        h.loop->run_cycle();
        QCOMPARE(h.statuses(), std::vector<bool>({ distracted }));
        QCOMPARE(h.probes.url_requests, asked.isEmpty() ? QStringList {} : QStringList { asked });
        QVERIFY(out.out().contains(QStringLiteral("Active app: ") + names.first()));
    }

    void error_reading_the_front_application_ends_the_cycle()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { std::unexpected(err("JavaScript error: osascript exited with status 1: denied")) };
        h.loop->run_cycle();
        QCOMPARE(out.err(), QStringList({ "Error getting active application: JavaScript error: osascript exited with status 1: denied" }));
        QVERIFY(out.out().isEmpty());
        QVERIFY(h.statuses().empty());
        QVERIFY(h.probes.relay.isEmpty());
    }

    void new_page_is_judged_once()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("google chrome") };
        h.probes.urls = { QStringLiteral("https://www.youtube.com/watch?v=1") };
        h.probes.verdicts = { false };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.ai_calls, 1);
        QCOMPARE(h.probes.screenshot_calls, 1);
        QCOMPARE(h.statuses(), std::vector<bool>({ true, true }));
        QCOMPARE(h.probes.relay, QStringList({ "ON", "ON" }));
        QCOMPARE(titles(h.notifications()),
                 QStringList({ "Content Analysis | The current content doesn't appear to be educational. | Warning" }));
        QCOMPARE(out.out().mid(0, 5), QStringList({ "Active app: google chrome", "Browser URL: https://www.youtube.com/watch?v=1",
                                                    "Screenshot captured for AI analysis at /tmp/schoolwork_check.jpg",
                                                    "AI analysis result: is_schoolwork = false",
                                                    "Distraction detected: google chrome. Turning light ON." }));
    }

    void same_host_page_change_runs_a_new_check_without_website_changed()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://news.example.com/a"), QStringLiteral("https://news.example.com/b"),
                          QStringLiteral("https://other.example.org/") };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.ai_calls, 2);
        // Two equal verdicts: one "Content Analysis".
        QCOMPARE(titles(h.notifications()), QStringList({ "Content Analysis | The current content appears to be educational. | Achievement" }));
        h.loop->run_cycle();
        QCOMPARE(titles(h.notifications()), QStringList({ "Website Changed | Browsing: other.example.org | Warning" }));
        QCOMPARE(h.statuses(), std::vector<bool>({ false, false, false }));
    }

    void educational_detour_reuses_the_stored_verdict()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("firefox") };
        h.probes.urls = { QStringLiteral("https://www.reddit.com/r/x"), QStringLiteral("https://www.khanacademy.org/"),
                          QStringLiteral("https://www.reddit.com/r/x") };
        h.probes.verdicts = { false };
        h.loop->run_cycle();
        h.loop->run_cycle();
        h.loop->run_cycle();
        // The last examined URL stays the non-educational one, so coming back is no change.
        QCOMPARE(h.probes.ai_calls, 1);
        QCOMPARE(h.statuses(), std::vector<bool>({ true, false, true }));
        QCOMPARE(titles(h.notifications()),
                 QStringList({ "Content Analysis | The current content doesn't appear to be educational. | Warning",
                               "Website Changed | Browsing: www.khanacademy.org | Info" }));
    }

    void ai_failure_stores_false_and_is_not_retried()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://example.com/") };
        h.probes.verdicts = { std::unexpected(utils::Error("error sending request", { "connection refused" })) };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.ai_calls, 1);
        QVERIFY(out.out().contains("Error querying AI: error sending request: connection refused"));
        QCOMPARE(h.loop->state().last_verdict, std::optional<bool>(false));
        QCOMPARE(h.statuses(), std::vector<bool>({ true, true }));
        QVERIFY(h.notifications().empty());
    }

    // A page whose screenshot failed has no verdict of its own: it counts as a failed check and is
    // asked about again at the next cycle; it never borrows the last page's verdict.
    void screenshot_failure_borrows_no_verdict_data()
    {
        QTest::addColumn<QList<bool>>("screenshots");
        QTest::addColumn<int>("ai_calls");
        QTest::addColumn<std::vector<bool>>("statuses");
        QTest::newRow("then it works") << QList<bool> { true, false, true } << 2 << std::vector<bool> { false, true, false };
        QTest::newRow("it keeps failing") << QList<bool> { true, false } << 1 << std::vector<bool> { false, true, true };
    }
    void screenshot_failure_borrows_no_verdict()
    {
        QFETCH(QList<bool>, screenshots);
        QFETCH(int, ai_calls);
        QFETCH(std::vector<bool>, statuses);
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/") };
        h.probes.screenshots_ok.assign(screenshots.begin(), screenshots.end());
        h.probes.verdicts = { true };
        h.loop->run_cycle(); // judged: schoolwork
        h.loop->run_cycle(); // new URL, screenshot fails: distracted
        h.loop->run_cycle(); // same URL: asked again
        QCOMPARE(h.probes.screenshot_calls, 3);
        QCOMPARE(h.probes.ai_calls, ai_calls);
        QCOMPARE(h.statuses(), statuses);
        QCOMPARE(h.loop->state().last_url, std::optional<QString>("https://b.example/"));
        QVERIFY(out.out().contains("Failed to capture screenshot"));
    }

    // The screenshot is on disk while the service is asked, and gone once the request is done,
    // however it ended.
    void the_screenshot_is_removed_after_the_request_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("schoolwork") << "true";
        QTest::newRow("not schoolwork") << "false";
        QTest::newRow("the service fails") << "error";
    }
    void the_screenshot_is_removed_after_the_request()
    {
        QFETCH(QString, answer);
        QFile::remove(SCREENSHOT_PATH);
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://unlisted.example/") };
        h.probes.ai_answer = [answer]() -> std::expected<bool, utils::Error> {
            if (answer == QLatin1String("error"))
                return std::unexpected(utils::Error("API error (500)"));
            return answer == QLatin1String("true");
        };
        h.loop->run_cycle();
        QCOMPARE(h.probes.ai_calls, 1);
        QVERIFY(h.probes.image_there_when_asked);
        QVERIFY(!QFile::exists(SCREENSHOT_PATH));
    }

    // With the memory, a failing service is given a rest before new pages are asked about: 30 s,
    // doubled at each further failure up to 10 min, or what a 429's Retry-After says; a success
    // ends it.
    void a_failing_service_is_given_a_rest_data()
    {
        QTest::addColumn<QStringList>("steps"); // "SECONDS PAGE ANSWER": ANSWER is what the service would say, "-" if not asked
        QTest::newRow("doubling") << QStringList { "0 a error", "10 b -", "31 b error", "40 c -", "90 c -", "92 c true", "93 d false" };
        QTest::newRow("the longest rest") << QStringList { "0 a error", "31 b error", "92 c error", "213 d error", "454 e error",
                                                           "935 f error", "1536 g error", "2135 h -", "2137 h true" };
        QTest::newRow("a 429 with Retry-After") << QStringList { "0 a 429", "31 b -", "119 b -", "121 b true" };
        QTest::newRow("memory off: asked each new page") << QStringList { "0 a error", "1 b error", "2 c true" };
    }
    void a_failing_service_is_given_a_rest()
    {
        QFETCH(QStringList, steps);
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1StringView("memory off")))
            qputenv("ATTENTIVORE_VERDICT_MEMORY", "off");
        const auto restore = qScopeGuard([] { qunsetenv("ATTENTIVORE_VERDICT_MEMORY"); });
        OutputCapture out;
        Harness h;
        const auto start = std::chrono::steady_clock::now();
        std::chrono::seconds at {};
        h.loop->clock = [&] { return start + at; };
        QDateTime wall = QDateTime::currentDateTime();
        h.loop->wall = [&] { return wall.addSecs(at.count()); };
        h.probes.apps = { QStringLiteral("safari") };
        QString answer;
        h.probes.ai_answer = [&]() -> std::expected<bool, utils::Error> {
            if (answer == QLatin1StringView("error") || answer == QLatin1StringView("429")) {
                utils::Error e("API error (429 Too Many Requests): slow down");
                if (answer == QLatin1StringView("429"))
                    e.retry_after = std::chrono::seconds(120);
                return std::unexpected(e);
            }
            return answer == QLatin1StringView("true");
        };
        int asked = 0;
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            at = std::chrono::seconds(parts[0].toInt());
            h.probes.urls = { QStringLiteral("https://%1.example/").arg(parts[1]) };
            answer = parts[2];
            h.loop->run_cycle();
            if (answer != QLatin1StringView("-"))
                ++asked;
            QVERIFY2(h.probes.ai_calls == asked, qPrintable(step));
        }
        if (steps.contains(QStringLiteral("10 b -")))
            QVERIFY(out.out().contains(QStringLiteral("Not asked: the AI service failed a moment ago; asking again in 20 s")));
    }

    // A printed address never carries its user information, and a huge one is cut; the page is
    // judged by its whole address all the same.
    void printed_addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("printed");
        QTest::newRow("a name and password") << "https://alice:Hunter2pw@mail.example.com/reset?token=1"
                                            << "https://mail.example.com/reset?token=1";
        QTest::newRow("a name") << "https://alice@mail.example.com/" << "https://mail.example.com/";
        QTest::newRow("an @ in the password") << "https://a:b@c@mail.example.com:8443/x" << "https://mail.example.com:8443/x";
        QTest::newRow("an @ in the path") << "https://mail.example.com/@alice?q=a@b" << "https://mail.example.com/@alice?q=a@b";
        QTest::newRow("an @ in the query") << "https://example.com?to=a@b.c" << "https://example.com?to=a@b.c";
        QTest::newRow("no user") << "https://www.example.com/page#top" << "https://www.example.com/page#top";
        QTest::newRow("no scheme's slashes") << "about:blank@x" << "about:blank@x";
        const QString huge = QStringLiteral("https://example.com/?q=") + QString(1'100'000, QLatin1Char('a'));
        QTest::newRow("1.1 MB") << huge << huge.left(2048) + QStringLiteral("… (cut at 2048 characters)");
    }
    void printed_addresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, printed);
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { url };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        QCOMPARE(out.out().filter(QStringLiteral("Browser URL: ")), QStringList { QStringLiteral("Browser URL: ") + printed });
        QCOMPARE(h.loop->state().last_url, std::optional<QString>(url));
    }

    // The memory holds the last 500 pages used: the 501st pushes out the one least recently used.
    void memory_keeps_the_pages_last_used()
    {
        app::verdicts::Memory memory;
        const auto key = [](int i) { return app::verdicts::Key { QStringLiteral("site.example/%1").arg(i), QStringLiteral("goal"), QStringLiteral("s") }; };
        for (int i = 0; i < 500; ++i)
            memory.remember(key(i), i % 2 == 0);
        QCOMPARE(memory.find(key(0)), std::optional<bool>(true)); // used again: now the most recent
        memory.remember(key(500), false);
        QCOMPARE(memory.size(), std::size_t(500));
        QVERIFY(!memory.find(key(1)));
        QCOMPARE(memory.find(key(0)), std::optional<bool>(true));
        QCOMPARE(memory.find(key(500)), std::optional<bool>(false));
        // The goal and the service are part of what a verdict holds for.
        QVERIFY(!memory.find({ key(2).page, QStringLiteral("other goal"), QStringLiteral("s") }));
        QVERIFY(!memory.find({ key(2).page, QStringLiteral("goal"), QStringLiteral("other service") }));
        memory.clear();
        QCOMPARE(memory.size(), std::size_t(0));
    }

    // Each page is judged once in a run: coming back to it takes the verdict it was given, with no
    // screenshot and no request, unless the goal or the settings changed since, or the memory is
    // off. A failed check is not remembered.
    void pages_are_judged_once_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("answers"); // "true", "false" or "error", in the order asked
        QTest::addColumn<bool>("memory");
        QTest::addColumn<int>("goal_changes_before"); // the cycle before which the goal changes; -1: never
        QTest::addColumn<int>("ai_calls");
        QTest::addColumn<QStringList>("judged");
        const QStringList aba { "a.example/lecture", "b.example/notes", "a.example/lecture" };
        QTest::newRow("A B A") << aba << QStringList { "true", "false" } << true << -1 << 2
                               << QStringList { "Judged before: a.example is schoolwork" };
        QTest::newRow("A B A B") << QStringList { "a.example/lecture", "b.example/notes", "a.example/lecture", "b.example/notes" }
                                 << QStringList { "true", "false" } << true << -1 << 2
                                 << QStringList { "Judged before: a.example is schoolwork", "Judged before: b.example is not schoolwork" };
        QTest::newRow("A B A, memory off") << aba << QStringList { "true", "false", "true" } << false << -1 << 3 << QStringList {};
        QTest::newRow("A B A after a goal change") << aba << QStringList { "true", "false", "false" } << true << 2 << 3 << QStringList {};
        // A failure is not remembered; the pages after it wait for the service's rest (below).
        QTest::newRow("a failure") << aba << QStringList { "error" } << true << -1 << 1 << QStringList {};
        QTest::newRow("the same page by another address") << QStringList { "a.example/watch?v=1&t=5", "b.example/", "a.example/watch?t=9&v=1" }
                                                          << QStringList { "false", "true" } << true << -1 << 2
                                                          << QStringList { "Judged before: a.example is not schoolwork" };
    }
    void pages_are_judged_once()
    {
        QFETCH(QStringList, pages);
        QFETCH(QStringList, answers);
        QFETCH(bool, memory);
        QFETCH(int, goal_changes_before);
        QFETCH(int, ai_calls);
        QFETCH(QStringList, judged);
        if (!memory)
            qputenv("ATTENTIVORE_VERDICT_MEMORY", "off");
        qputenv("ATTENTIVORE_STUDY_GOAL", "biology");
        const auto restore = qScopeGuard([] {
            qunsetenv("ATTENTIVORE_VERDICT_MEMORY");
            qunsetenv("ATTENTIVORE_STUDY_GOAL");
        });
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        for (const QString& p : pages)
            h.probes.urls.push_back(QStringLiteral("https://") + p);
        int asked = 0;
        h.probes.ai_answer = [&]() -> std::expected<bool, utils::Error> {
            const QString a = answers.value(asked++, QStringLiteral("error"));
            if (a == QLatin1StringView("error"))
                return std::unexpected(utils::Error("error sending request", { "connection refused" }));
            return a == QLatin1StringView("true");
        };
        for (int i = 0; i < pages.size(); ++i) {
            if (i == goal_changes_before)
                qputenv("ATTENTIVORE_STUDY_GOAL", "chemistry");
            h.loop->run_cycle();
        }
        QCOMPARE(h.probes.ai_calls, ai_calls);
        QCOMPARE(h.probes.screenshot_calls, ai_calls);
        QCOMPARE(out.out().filter(QStringLiteral("Judged before: ")), judged);
        // A page judged from memory shows the earlier check as its reason, and the verdict it had.
        if (!judged.isEmpty())
            QCOMPARE(h.status_list().back().reason, history::Reason::Kept);
    }

    void brave_goes_to_the_url_step_with_a_warning()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("notes"), QStringLiteral("brave browser") };
        h.probes.urls = { std::nullopt };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.url_requests, QStringList({ "brave browser" }));
        QCOMPARE(titles(h.notifications()), QStringList({ "Application Changed | Switched from notes to brave browser | Warning" }));
    }

    void unparsable_url_publishes_no_site_change()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://a.example/"), QStringLiteral("not a url") };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        h.notifications();
        h.loop->run_cycle();
        QVERIFY(h.notifications().empty());
    }

    void changed_verdict_is_announced_again()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/") };
        h.probes.verdicts = { false, true };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(titles(h.notifications()),
                 QStringList({ "Content Analysis | The current content doesn't appear to be educational. | Warning",
                               "Website Changed | Browsing: b.example | Warning",
                               "Content Analysis | The current content appears to be educational. | Achievement" }));
        // The check reads the file the screenshot step wrote.
        QCOMPARE(h.probes.ai_paths, QStringList({ "/tmp/schoolwork_check.jpg", "/tmp/schoolwork_check.jpg" }));
    }

    // The verdict reaches the dashboard before the relay is switched.
    void status_is_sent_before_the_relay_command()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("spotify") };
        std::vector<bool> status_at_relay;
        h.probes.relay_hook = [&](const QString&) {
            for (bool s : h.statuses())
                status_at_relay.push_back(s);
        };
        h.loop->run_cycle();
        QCOMPARE(status_at_relay, std::vector<bool>({ true }));
    }

    // Switching off stops the cycles at once; switching on again compares with the application
    // seen before the switch-off.
    void monitoring_off_and_on()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("notes") };
        std::thread t([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 10000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 10000);
        const int relay_after_off = h.probes.relay_calls.load();
        const int cycles_after_off = int(out.out().count("Active app: notes"));
        QTest::qWait(1500); // more than one timer period: no cycle may run
        QCOMPARE(h.probes.relay_calls.load(), relay_after_off);
        QCOMPARE(int(out.out().count("Active app: notes")), cycles_after_off);
        h.notifications();

        h.probes.apps = { QStringLiteral("terminal") };
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Active app: terminal"), 10000);
        h.shut_down();
        t.join();
        QVERIFY(titles(h.notifications()).contains("Application Changed | Switched from notes to terminal | Info"));
    }

    // The waits: monitoring requests, the timer, the interrupt and the shutdown signal.
    void loop_waits_and_stops()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("notes") };
        std::thread t([&] { h.loop->run(); });
        QTest::qWait(1300);
        // Monitoring is off: timer ticks run no cycle.
        QCOMPARE(h.probes.relay_calls.load(), 0);
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 5000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 5000);
        h.shutdown_tx.send(channel::Signal {});
        t.join();
        QCOMPARE(out.out().first(), QStringLiteral("Monitoring set to: true"));
        QCOMPARE(out.out().last(), QStringLiteral("Monitoring thread stopped"));
        const QStringList ts = titles(h.notifications());
        QCOMPARE(ts.first(), QStringLiteral("Monitoring Started | Attentivore is now monitoring your activities. | Info"));
        QCOMPARE(ts.last(), QStringLiteral("Monitoring Stopped | Attentivore has stopped monitoring your activities. | Info"));
    }

    void interrupt_ends_the_loop()
    {
        OutputCapture out;
        Harness h;
        std::thread t([&] { h.loop->run(); });
        QTest::qWait(100);
        h.interrupt.fire();
        t.join();
        QCOMPARE(out.out(), QStringList({ "Received Ctrl+C, shutting down...", "Monitoring thread stopped" }));
    }

    void closed_shutdown_channel_ends_the_loop()
    {
        OutputCapture out;
        Harness h;
        std::thread t([&] { h.loop->run(); });
        { auto gone = std::move(h.shutdown_tx); }
        t.join();
        QCOMPARE(out.out(), QStringList({ "Monitoring thread stopped" }));
        QCOMPARE(h.probes.releases, 1);
    }

    // A relay that never answers: the close cuts the wait short, prints nothing more and sends no
    // further command; the loop ends at once.
    void shutdown_cuts_a_relay_wait_short_data()
    {
        QTest::addColumn<bool>("hang_connect");
        QTest::addColumn<QString>("waiting_at");
        QTest::newRow("connect never answered") << true << "connect relay";
        QTest::newRow("write never answered") << false << "write relay OFF";
    }
    void shutdown_cuts_a_relay_wait_short()
    {
        QFETCH(bool, hang_connect);
        QFETCH(QString, waiting_at);
        OutputCapture out;
        Harness h;
        fake::Central central;
        central.set_waits(app::ble::WaitPolicy { std::chrono::minutes(5), h.stop.get_token() });
        app::ble::BleClientCache cache;
        auto relay = central.add("relay", QStringLiteral("attentivore"));
        relay->hang_connect = hang_connect;
        relay->hang_write = !hang_connect;
        h.probes.relay_hook = [&](const QString& c) { (void)app::ble::send_ble_command(central, c, cache); };
        h.probes.release_hook = [&] { app::ble::switch_off_and_release(central, cache); };
        h.probes.apps = { QStringLiteral("notes") };

        std::atomic<bool> ended = false;
        std::thread t([&] {
            h.loop->run();
            ended = true;
        });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(central.log.all().contains(waiting_at), 10000);
        h.shut_down();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        t.join();
        QCOMPARE(out.out(), QStringList({ "Monitoring set to: true", "Active app: notes",
                                          "No distraction detected: notes. Turning light OFF.", "Scanning for attentivore...",
                                          "Found device: attentivore", "Monitoring thread stopped" }));
        QVERIFY(relay->written.isEmpty());
        QCOMPARE(h.probes.relay_calls.load(), 1);
    }

    // The close abandons a cycle whose outside call was under way: no verdict, no relay command.
    void cycle_cut_short_by_shutdown_sends_no_verdict()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://example.com/") };
        h.probes.verdicts = { std::unexpected(err("error sending request: stopped by shutdown")) };
        h.probes.during_ai = [&] { h.stop.request_stop(); };
        h.loop->run_cycle();
        QVERIFY(h.statuses().empty());
        QVERIFY(h.probes.relay.isEmpty());
        QCOMPARE(out.out(), QStringList({ "Active app: safari", "Browser URL: https://example.com/",
                                          "Screenshot captured for AI analysis at /tmp/schoolwork_check.jpg" }));
    }

    // A light left ON is switched OFF once when the loop ends, before its last line.
    void light_left_on_goes_off_at_the_end()
    {
        OutputCapture out;
        Harness h;
        fake::Central central;
        app::ble::BleClientCache cache;
        auto relay = central.add("relay", QStringLiteral("attentivore"));
        h.probes.relay_hook = [&](const QString& c) { (void)app::ble::send_ble_command(central, c, cache); };
        h.probes.release_hook = [&] { app::ble::switch_off_and_release(central, cache); };
        h.probes.apps = { QStringLiteral("spotify") };
        std::thread t([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 10000);
        h.shut_down();
        t.join();
        QCOMPARE(relay->written.first(), QByteArray("ON"));
        QCOMPARE(relay->written.last(), QByteArray("OFF"));
        QCOMPARE(relay->written.count("OFF"), 1);
        QCOMPARE(out.out().mid(out.out().size() - 2), QStringList({ "Relay turned OFF", "Monitoring thread stopped" }));
        QVERIFY(!cache.handle);
    }
};

QTEST_GUILESS_MAIN(TestMonitor)
#include "test_monitor.moc"
