// Browsers' scripts run in-process on a worker: with fake engines behind the engine interface
// (the real one is macOS's), what the caller gets, and that a script that never answers holds
// neither the caller past its limit nor shutdown.
#include "utils/notices.h"
#include "platform/permissions.h"
#include "platform/script_runner.h"
#include "support/capture.h"
#include "support/fake_osascript.h"
#include "utils/system.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using platform::ScriptOutcome;
using Kind = platform::ScriptOutcome::Kind;

namespace {

// What the fakes share with the test.
struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;   // lets a hanging engine return
    int engines = 0;        // engines made
    QStringList compiled;   // keys compiled, in order
    QStringList threads;    // the thread of each run
};

class FakeEngine final : public platform::ScriptEngine {
public:
    FakeEngine(std::shared_ptr<Shared> shared, ScriptOutcome answer, bool hang) : m_keep(shared), m_shared(*shared), m_answer(std::move(answer)), m_hang(hang) {}
    ScriptOutcome run(const platform::PageRequest& request) override
    {
        const QString& key = request.key;
        std::unique_lock lock(m_shared.mutex);
        if (!m_keys.contains(key)) {
            m_keys << key;
            m_shared.compiled << key;
        }
        if (m_hang)
            m_shared.cv.wait(lock, [this] { return m_shared.release; });
        return m_answer;
    }

private:
    std::shared_ptr<Shared> m_keep; // a worker let go may outlive the test
    Shared& m_shared;
    ScriptOutcome m_answer;
    bool m_hang;
    QStringList m_keys;
};

platform::EngineFactory fake(const std::shared_ptr<Shared>& shared, ScriptOutcome answer, bool hang = false)
{
    return [shared, answer, hang] {
        std::lock_guard lock(shared->mutex);
        ++shared->engines;
        return std::make_unique<FakeEngine>(shared, answer, hang);
    };
}

void release(Shared& shared)
{
    {
        std::lock_guard lock(shared.mutex);
        shared.release = true;
    }
    shared.cv.notify_all();
}

std::shared_ptr<Shared> make_shared_state() { return std::make_shared<Shared>(); }

const auto LIMIT = std::chrono::milliseconds(60'000);
const auto never = [] { return false; };

} // namespace

class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    // One engine on one worker for every run: each script is compiled once.
    void answers_with_one_engine()
    {
        auto state = make_shared_state();
        Shared& shared = *state;
        platform::ScriptRunner runner(fake(state, { Kind::Answered, QStringLiteral("\"https://a.example/\"") }));
        for (const char* key : { "safari", "safari", "google chrome", "safari" }) {
            const ScriptOutcome out = runner.run({ QString::fromLatin1(key), QStringLiteral("program") }, LIMIT, never);
            QCOMPARE(out.kind, Kind::Answered);
            QCOMPARE(out.text, QStringLiteral("\"https://a.example/\""));
        }
        QCOMPARE(shared.engines, 1);
        QCOMPARE(shared.compiled, QStringList({ "safari", "google chrome" }));
        QCOMPARE(runner.workers_started(), 1);
    }

    // A script that never answers: the caller stops waiting at the limit, or at once when
    // shutdown is asked for; the next run has a worker of its own.
    void a_script_that_never_answers_data()
    {
        QTest::addColumn<bool>("shutdown");
        QTest::newRow("the time limit") << false;
        QTest::newRow("shutdown") << true;
    }
    void a_script_that_never_answers()
    {
        QFETCH(bool, shutdown);
        auto state = make_shared_state();
        Shared& shared = *state;
        platform::ScriptRunner runner(fake(state, { Kind::Answered, QStringLiteral("\"late\"") }, true));
        const ScriptOutcome out = runner.run({ QStringLiteral("safari"), QStringLiteral("program") },
                                             shutdown ? LIMIT : std::chrono::milliseconds(50), [shutdown] { return shutdown; });
        QCOMPARE(out.kind, shutdown ? Kind::Stopped : Kind::TimedOut);
        // While the stuck worker waits, no other is started: each run times out at once, however
        // many come.
        for (int i = 0; i < 5; ++i) {
            const ScriptOutcome busy = runner.run({ QStringLiteral("safari"), QStringLiteral("program") }, LIMIT, never);
            QCOMPARE(busy.kind, Kind::TimedOut);
            QCOMPARE(busy.text, QStringLiteral("the last read is still waiting for the browser"));
        }
        QCOMPARE(runner.workers_started(), 1);
        // Once it has finished, the next run has a worker of its own.
        release(shared);
        QTRY_COMPARE(runner.run({ QStringLiteral("safari"), QStringLiteral("program") }, LIMIT, never).kind, Kind::Answered);
        QCOMPARE(runner.workers_started(), 2);
    }

    void no_engine_here()
    {
        platform::ScriptRunner runner([] { return std::unique_ptr<platform::ScriptEngine>(); });
        QCOMPARE(runner.run({ QStringLiteral("safari"), QStringLiteral("program") }, LIMIT, never).kind, Kind::Unavailable);
    }

    // The page step: in-process unless the settings choose osascript; a refusal is told as one;
    // an engine that can't be opened sends the cycle through osascript, said once.
    void the_page_step_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("osascript_runs");
        QTest::addColumn<bool>("refusal_told");
        QTest::addColumn<bool>("fallback_said");
        QTest::newRow("answered") << "auto" << int(Kind::Answered) << "https://in.example/" << 0 << false << false;
        QTest::newRow("refused") << "auto" << int(Kind::Refused) << "" << 0 << true << false;
        QTest::newRow("failed") << "auto" << int(Kind::Failed) << "" << 0 << false << false;
        QTest::newRow("no engine: through osascript") << "auto" << int(Kind::Unavailable) << "https://out.example/" << 2 << false << true;
        QTest::newRow("osascript chosen") << "osascript" << int(Kind::Answered) << "https://out.example/" << 2 << false << false;
    }
    void the_page_step()
    {
        QFETCH(QString, probe);
        QFETCH(int, kind);
        QFETCH(QString, url);
        QFETCH(int, osascript_runs);
        QFETCH(bool, refusal_told);
        QFETCH(bool, fallback_said);
        OutputCapture out;
        utils::notices::reset_for_tests();
        auto state = make_shared_state();
        FakeOsascript osascript;
        osascript.answer("\"https://out.example/\"");
        qputenv("ATTENTIVORE_PROBE", probe.toLatin1());
        utils::system::set_page_engine_for_tests(fake(state, { Kind(kind), QStringLiteral("\"https://in.example/\"") }));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(utils::system::get_browser_url(QStringLiteral("safari")).value_or(QString()), url);
        utils::system::set_page_engine_for_tests({});
        qunsetenv("ATTENTIVORE_PROBE");
        QCOMPARE(osascript.calls(), osascript_runs);
        QCOMPARE(utils::notices::raised(utils::notices::Notice::AutomationRefused), refusal_told);
        QCOMPARE(out.out().filter(QStringLiteral("Pages are read through osascript: ")).size(), fallback_said ? 1 : 0);
        utils::notices::reset_for_tests();
    }

#ifndef Q_OS_MACOS
    // Where pages are not read in-process (here), the normal path starts nothing and gives no page.
    void no_page_here_without_a_process()
    {
        FakeOsascript osascript;
        osascript.answer("\"https://out.example/\"");
        QVERIFY(!utils::system::get_browser_url(QStringLiteral("safari")));
        QCOMPARE(osascript.calls(), 0);
    }
#endif
};

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "test_script_runner.moc"
