#include "config/settings_file.h"
#include "gui/app.h"
#include "support/capture.h"
#include "support/http_server.h"
#include "support/settings.h"
#include "utils/ai.h"
#include "utils/key_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>

using namespace utils;
using namespace std::chrono_literals;

namespace {

const QString SERVICE_A = QStringLiteral("https://api.example.com:443");

QByteArray verdict_reply() { return "{\"choices\":[{\"message\":{\"content\":\"{\\\"is_schoolwork\\\": true}\"}}]}"; }

} // namespace

// Run twice: with a keychain service of its own (ATTENTIVORE_TEST_KEYRING=present) and with no
// session bus at all (absent). Every item is stored under a service name of this run's own and
// removed again; on macOS, where the keychain is the user's login keychain, the "present" run is
// skipped unless ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN=1.
class TestKeyStore : public QObject {
    Q_OBJECT

    bool present() const { return qgetenv("ATTENTIVORE_TEST_KEYRING") == "present"; }
    QString own_service() const { return QStringLiteral("attentivore-test-%1").arg(QCoreApplication::applicationPid()); }
    // Why this run has no keychain to test against; none when it has one.
    std::optional<QString> no_keychain() const
    {
        if (!present())
            return QStringLiteral("needs the keychain service");
        return key_store::closed_to_tests();
    }

private slots:
    void init()
    {
        key_store::use_service_for_tests(own_service());
        for (const char* v : { "GROQ_API_KEY", "ATTENTIVORE_LLM_API_KEY", "ATTENTIVORE_LLM_BASE_URL" })
            qunsetenv(v);
    }
    void cleanup()
    {
        if (present() && !key_store::closed_to_tests()) {
            // Nothing of a test's stays in the keychain.
            for (const QString& origin : { SERVICE_A, QStringLiteral("https://other.example.com:443") })
                (void)key_store::remove(origin);
        }
    }

    void store_read_again_and_remove()
    {
        if (const auto why = no_keychain())
            QSKIP(qPrintable(*why));
        auto first = key_store::read(SERVICE_A);
        QVERIFY2(first.has_value(), qPrintable(first ? QString() : first.error().detail));
        QVERIFY(!first->has_value());

        QVERIFY(key_store::write(SERVICE_A, QStringLiteral("gsk_test_key")).has_value());
        QCOMPARE(key_store::cached(SERVICE_A), std::optional<QString>(QStringLiteral("gsk_test_key")));
        // Read back from the service, not from what this run kept; another service has none.
        key_store::use_service_for_tests(own_service());
        QVERIFY(!key_store::cached(SERVICE_A));
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>(QStringLiteral("gsk_test_key")));
        QCOMPARE(key_store::read(QStringLiteral("https://other.example.com:443")).value(), std::optional<QString>());

        QVERIFY(key_store::remove(SERVICE_A).has_value());
        QVERIFY(!key_store::cached(SERVICE_A));
        key_store::use_service_for_tests(own_service());
        QVERIFY(!key_store::read(SERVICE_A).value().has_value());
    }

    // Which request carries which key: the environment's keys go wherever the address points;
    // a stored key goes only to the service it was stored for; a loopback service without a key
    // of its own is sent no Authorization header.
    void keys_and_addresses_data()
    {
        QTest::addColumn<QByteArray>("groq");
        QTest::addColumn<QByteArray>("fallback");
        QTest::addColumn<QString>("stored_for"); // this, another, another port; empty: nothing stored
        QTest::addColumn<QByteArray>("header"); // empty: none sent
        QTest::newRow("stored for this service") << QByteArray() << QByteArray() << "this" << QByteArray("Bearer gsk_stored_here");
        QTest::newRow("stored for another service") << QByteArray() << QByteArray() << "another" << QByteArray();
        QTest::newRow("stored for another port of this host") << QByteArray() << QByteArray() << "another port" << QByteArray();
        QTest::newRow("a local service, nothing stored") << QByteArray() << QByteArray() << "" << QByteArray();
        QTest::newRow("the fallback variable before the keychain") << QByteArray() << QByteArray("gsk_fallback") << "this"
                                                                   << QByteArray("Bearer gsk_fallback");
        QTest::newRow("GROQ_API_KEY first") << QByteArray("gsk_groq") << QByteArray("gsk_fallback") << "this" << QByteArray("Bearer gsk_groq");
    }
    void keys_and_addresses()
    {
        QFETCH(QByteArray, groq);
        QFETCH(QByteArray, fallback);
        QFETCH(QString, stored_for);
        QFETCH(QByteArray, header);
        if (const auto why = no_keychain())
            QSKIP(qPrintable(*why));
        OutputCapture quiet;
        HttpServer server;
        server.set_reply({ 200, "OK", "application/json", verdict_reply() });
        QUrl other_port(server.base_url());
        other_port.setPort(other_port.port() == 65535 ? 65534 : other_port.port() + 1);
        const QString origin = stored_for == "this" ? key_store::origin_of(server.base_url())
            : stored_for == "another port"          ? key_store::origin_of(other_port.toString())
            : stored_for == "another"               ? SERVICE_A
                                                    : QString();
        QCOMPARE(stored_for == "this", origin == key_store::origin_of(server.base_url()));
        if (!origin.isEmpty())
            QVERIFY(key_store::write(origin, "gsk_stored_here"));
        key_store::use_service_for_tests(own_service()); // read back from the keychain
        qputenv("ATTENTIVORE_LLM_BASE_URL", server.base_url().toUtf8());
        if (!groq.isEmpty())
            qputenv("GROQ_API_KEY", groq);
        if (!fallback.isEmpty())
            qputenv("ATTENTIVORE_LLM_API_KEY", fallback);
        const auto answer = ai::test_service(10s);
        if (!origin.isEmpty())
            (void)key_store::remove(origin);
        QVERIFY2(answer.has_value(), qPrintable(answer ? QString() : answer.error().full()));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].headers.value("authorization"), header);
        QCOMPARE(server.requests()[0].headers.contains("authorization"), !header.isEmpty());
    }

    // The Settings view's "Save key" and "Remove key" reach the keychain, for the service set.
    void save_and_remove_in_the_settings_view()
    {
        if (const auto why = no_keychain())
            QSKIP(qPrintable(*why));
        OwnSettings own;
        OutputCapture quiet;
        qputenv("ATTENTIVORE_LLM_BASE_URL", "https://api.example.com");
        using namespace gui::messages::msg;
        auto run = [](gui::app::AttentivoreGUI& app, const gui::messages::Message& m) {
            const auto command = app.update(m);
            for (const auto& t : command.tasks())
                app.update(t.run());
        };
        gui::app::AttentivoreGUI app = gui::app::AttentivoreGUI::make(gui::app::Flags {}).first;
        run(app, EditSetting { gui::models::Field::Key, QStringLiteral("gsk_from_the_view") });
        run(app, SaveKey {});
        QCOMPARE(app.settings.note, QStringLiteral("The key is stored in the keychain."));
        QVERIFY(app.settings.key_stored);
        key_store::use_service_for_tests(own_service());
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>(QStringLiteral("gsk_from_the_view")));

        run(app, RemoveKey {});
        QCOMPARE(app.settings.note, QStringLiteral("The key is removed from the keychain."));
        QVERIFY(!app.settings.key_stored);
        key_store::use_service_for_tests(own_service());
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>());
        qunsetenv("ATTENTIVORE_LLM_BASE_URL");
    }

    // A key is saved for the address shown: one typed and not saved yet is saved first; one that
    // can't be saved keeps the key out of the keychain, and the key stays typed.
    void save_key_with_an_address_being_typed()
    {
        if (const auto why = no_keychain())
            QSKIP(qPrintable(*why));
        config::settings_file::Values values;
        values.llm_base_url = SERVICE_A;
        OwnSettings own(values);
        OutputCapture quiet;
        using namespace gui::messages::msg;
        using gui::models::Field;
        auto run = [](gui::app::AttentivoreGUI& app, const gui::messages::Message& m) {
            const auto command = app.update(m);
            for (const auto& t : command.tasks())
                app.update(t.run());
        };
        gui::app::AttentivoreGUI app = gui::app::AttentivoreGUI::make(gui::app::Flags {}).first;
        run(app, ShowSettings { true });
        const QString other = QStringLiteral("https://other.example.com:443");

        run(app, EditSetting { Field::BaseUrl, QStringLiteral("http://other.example.com") });
        run(app, EditSetting { Field::Key, QStringLiteral("gsk_typed") });
        run(app, SaveKey {});
        QCOMPARE(app.settings.problem, QStringLiteral("Key not saved: The service address must be https://, or http:// for this machine "
                                                      "(localhost, 127.0.0.1, ::1)."));
        QCOMPARE(app.settings.key_text, QStringLiteral("gsk_typed"));
        QCOMPARE(own.reread().llm_base_url, SERVICE_A);

        run(app, EditSetting { Field::BaseUrl, QStringLiteral(" https://other.example.com ") });
        run(app, SaveKey {});
        QCOMPARE(app.settings.note, QStringLiteral("The key is stored in the keychain."));
        QVERIFY(app.settings.key_text.isEmpty());
        QCOMPARE(own.reread().llm_base_url, QStringLiteral("https://other.example.com"));
        key_store::use_service_for_tests(own_service());
        QCOMPARE(key_store::read(other).value(), std::optional<QString>(QStringLiteral("gsk_typed")));
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>());
    }

    // A key kept by an earlier version, under no address, moves to the service it was saved
    // for, and to no other.
    void a_key_kept_under_no_address_moves_to_its_own_service()
    {
        if (const auto why = no_keychain())
            QSKIP(qPrintable(*why));
        const QString other = QStringLiteral("https://other.example.com:443");
        QVERIFY(key_store::write_unbound_for_tests(QStringLiteral("gsk_earlier")));
        key_store::set_unbound_key_owner(SERVICE_A);
        QCOMPARE(key_store::read(other).value(), std::optional<QString>());
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>(QStringLiteral("gsk_earlier")));
        // Kept under its service now, and gone from under no address.
        key_store::use_service_for_tests(own_service());
        key_store::set_unbound_key_owner(other);
        QCOMPARE(key_store::read(other).value(), std::optional<QString>());
        QCOMPARE(key_store::read(SERVICE_A).value(), std::optional<QString>(QStringLiteral("gsk_earlier")));
        key_store::set_unbound_key_owner({});
    }

    // Without a keychain service every step says so, promptly, and nothing is kept.
    void no_service_is_reported_as_unreachable()
    {
        if (present())
            QSKIP("a keychain service is running");
        QElapsedTimer clock;
        clock.start();
        const auto r = key_store::read(SERVICE_A, 3s);
        QVERIFY(!r);
        QCOMPARE(r.error().problem, key_store::Problem::Unreachable);
        const auto w = key_store::write(SERVICE_A, QStringLiteral("gsk_never_stored"), 3s);
        QVERIFY(!w);
        QCOMPARE(w.error().problem, key_store::Problem::Unreachable);
        QVERIFY(!w.error().detail.contains(QStringLiteral("gsk_never_stored")));
        QVERIFY(!key_store::cached(SERVICE_A));
        QVERIFY(clock.elapsed() < 10'000);
    }

    // Closing the program ends the waits at once, and every later call.
    void closing_ends_every_wait()
    {
        key_store::cancel_waits();
        QElapsedTimer clock;
        clock.start();
        const auto r = key_store::read(SERVICE_A, 60s);
        QVERIFY(!r);
        QCOMPARE(r.error().detail, QStringLiteral("closing"));
        QVERIFY(clock.elapsed() < 1000);
    }

    // The program's end never waits long for a keychain job that does not answer. (Last: the
    // thread it leaves behind serves no later job.)
    void the_end_does_not_wait_for_a_hung_job()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto busy = std::make_shared<std::atomic<bool>>(false);
        key_store::occupy_thread_for_tests([release, busy] {
            *busy = true;
            while (!*release)
                QThread::msleep(10);
        });
        QTRY_VERIFY_WITH_TIMEOUT(busy->load(), 20000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!key_store::end_keychain_thread(200ms));
        QVERIFY(clock.elapsed() < 5000);
        *release = true; // the abandoned thread ends by itself
    }
};

QTEST_MAIN(TestKeyStore)
#include "test_key_store.moc"
