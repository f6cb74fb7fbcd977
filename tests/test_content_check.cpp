// The AI check of a page no list knows: the screenshot, the kept and remembered verdicts, and the
// rest a failing service is given.

#include "config/settings.h"
#include "support/monitor_harness.h"
#include "utils/notices.h"

#include <QTest>

class TestContentCheck : public QObject {
    Q_OBJECT
private slots:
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

    // A failed check is no verdict: the page stays a failed check ("check failed", never "earlier
    // AI check") until it is asked again after the rest. Without the memory a failure is kept as
    // the page's verdict and not asked again, as before.
    void a_failed_check_is_no_verdict_data()
    {
        QTest::addColumn<bool>("memory");
        QTest::addColumn<std::optional<bool>>("kept");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("with the memory") << true << std::optional<bool>() << QStringList { "check failed", "check failed" };
        QTest::newRow("memory off") << false << std::optional<bool>(false) << QStringList { "check failed", "earlier AI check" };
    }
    void a_failed_check_is_no_verdict()
    {
        QFETCH(bool, memory);
        QFETCH(std::optional<bool>, kept);
        QFETCH(QStringList, reasons);
        if (!memory)
            qputenv("ATTENTIVORE_VERDICT_MEMORY", "off");
        const auto restore = qScopeGuard([] { qunsetenv("ATTENTIVORE_VERDICT_MEMORY"); });
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://example.com/") };
        h.probes.verdicts = { std::unexpected(utils::Error("error sending request", { "connection refused" })) };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.ai_calls, 1);
        QVERIFY(out.out().contains("Error querying AI: error sending request: connection refused"));
        QCOMPARE(h.loop->state().last_verdict, kept);
        QStringList told;
        while (auto s = h.status_rx.try_recv()) {
            QVERIFY((*s).distracted);
            told << history::to_string((*s).reason);
        }
        QCOMPARE(told, reasons);
        QVERIFY(h.notifications().empty());
    }

    // Nothing is captured that could not be sent: with no service address, or an address and no
    // key, no screenshot is taken; the student is told, and the page counts as a failed check.
    void no_capture_without_a_service_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("said");
        QTest::newRow("no address") << "" << "Error querying AI: no service address: set ATTENTIVORE_LLM_BASE_URL";
        QTest::newRow("no key") << "https://api.example.com" << "Error querying AI: no API key: store one in Settings, or set GROQ_API_KEY or ATTENTIVORE_LLM_API_KEY";
    }
    void no_capture_without_a_service()
    {
        QFETCH(QString, base);
        QFETCH(QString, said);
        const QByteArray saved_key = qgetenv("GROQ_API_KEY");
        qunsetenv("GROQ_API_KEY");
        if (base.isEmpty())
            qunsetenv("ATTENTIVORE_LLM_BASE_URL");
        else
            qputenv("ATTENTIVORE_LLM_BASE_URL", base.toUtf8());
        const auto restore = qScopeGuard([&] {
            qunsetenv("ATTENTIVORE_LLM_BASE_URL");
            if (!saved_key.isEmpty())
                qputenv("GROQ_API_KEY", saved_key);
        });
        utils::notices::reset_for_tests();
        OutputCapture out;
        Harness h;
        h.probes.real_setup = true;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://unknown.example/") };
        h.loop->run_cycle();
        QCOMPARE(h.probes.screenshot_calls, 0);
        QCOMPARE(h.probes.ai_calls, 0);
        QVERIFY2(out.out().contains(said), qPrintable(out.out().join('|')));
        QCOMPARE(h.statuses(), std::vector<bool> { true });
        const auto raised = utils::notices::all_raised();
        QVERIFY(std::ranges::any_of(raised, [](const auto& r) { return r.notice == utils::notices::Notice::AiNotSetUp; }));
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
        QTest::newRow("asked again exactly at the rest's end") << QStringList { "0 a error", "29 b -", "30 b true" };
        QTest::newRow("a success ends the doubling") << QStringList { "0 a error", "30 b true", "31 c error", "60 d -", "61 d true" };
        // The page in front when the check failed is asked again once the rest is over.
        QTest::newRow("the same page, asked again after the rest") << QStringList { "0 a error", "5 a -", "29 a -", "30 a true", "31 a -" };
        QTest::newRow("memory off: the same page is not asked again") << QStringList { "0 a error", "5 a -", "40 a -" };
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
        // The parts are kept apart: moving text from the page to the goal is another key.
        memory.remember({ QStringLiteral("x.example/ab"), QStringLiteral("c"), QStringLiteral("s") }, true);
        QVERIFY(!memory.find({ QStringLiteral("x.example/a"), QStringLiteral("bc"), QStringLiteral("s") }));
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
        QTest::addColumn<int>("goal_changes_before"); // the cycle before which the goal changes; -1: never; -2: see below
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
        QTest::newRow("the same page by another address")
            << QStringList { "a.example/watch?v=1&utm_source=x", "b.example/", "a.example/watch?utm_medium=y&v=1#comments" }
            << QStringList { "false", "true" } << true << -1 << 2 << QStringList { "Judged before: a.example is not schoolwork" };
        // A local file is private: never captured nor asked about, unless the student says to
        // judge local files like any page; then it is asked about once, by its path.
        QTest::newRow("a private local file") << QStringList { "file:///home/me/notes.pdf", "file:///home/me/notes.pdf" } << QStringList {}
                                              << true << -1 << 0 << QStringList {};
        QTest::newRow("a local file judged like any page, left and come back to")
            << QStringList { "file:///home/me/notes.pdf", "b.example/notes", "file:///home/me/notes.pdf#page=2" } << QStringList { "true", "false" }
            << true << -1 << 2 << QStringList { "Judged before: file:///home/me/notes.pdf is schoolwork" };
        QTest::newRow("another search on the same site") << QStringList { "a.example/search?q=cells", "a.example/search?q=games" }
                                                         << QStringList { "true", "false" } << true << -1 << 2 << QStringList {};
        // The page stays in front while the goal in effect changes (a planned session's own goal):
        // the verdict kept for it was for the other goal.
        QTest::newRow("a session's goal while the page stays") << QStringList { "a.example/lecture", "a.example/lecture", "a.example/lecture" }
                                                               << QStringList { "true", "false" } << true << -2 << 2 << QStringList {};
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
        if (QByteArray(QTest::currentDataTag()).contains("judged like any page"))
            qputenv("ATTENTIVORE_LOCAL_FILES", "ask");
        qputenv("ATTENTIVORE_STUDY_GOAL", "biology");
        const auto restore = qScopeGuard([] {
            qunsetenv("ATTENTIVORE_LOCAL_FILES");
            qunsetenv("ATTENTIVORE_VERDICT_MEMORY");
            qunsetenv("ATTENTIVORE_STUDY_GOAL");
        });
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        for (const QString& p : pages)
            h.probes.urls.push_back(p.contains(QLatin1String("://")) ? p : QStringLiteral("https://") + p);
        int asked = 0;
        h.probes.ai_answer = [&]() -> std::expected<bool, utils::Error> {
            const QString a = answers.value(asked++, QStringLiteral("error"));
            if (a == QLatin1StringView("error"))
                return std::unexpected(utils::Error("error sending request", { "connection refused" }));
            return a == QLatin1StringView("true");
        };
        const auto no_session = qScopeGuard([] { config::settings::set_session_goal(std::nullopt); });
        for (int i = 0; i < pages.size(); ++i) {
            if (i == goal_changes_before)
                qputenv("ATTENTIVORE_STUDY_GOAL", "chemistry");
            if (goal_changes_before == -2 && i == 2) // -2: a planned session's goal from the third cycle
                config::settings::set_session_goal(QStringLiteral("chemistry"));
            h.loop->run_cycle();
        }
        QCOMPARE(h.probes.ai_calls, ai_calls);
        QCOMPARE(h.probes.screenshot_calls, ai_calls);
        QCOMPARE(out.out().filter(QStringLiteral("Judged before: ")), judged);
        // A page judged from memory shows the earlier check as its reason, and the verdict it had.
        if (!judged.isEmpty())
            QCOMPARE(h.status_list().back().reason, history::Reason::Kept);
        if (ai_calls == 0)
            for (const app::Status& s : h.status_list())
                QCOMPARE(s.reason, history::Reason::LocalFile);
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
};

QTEST_GUILESS_MAIN(TestContentCheck)
#include "test_content_check.moc"
