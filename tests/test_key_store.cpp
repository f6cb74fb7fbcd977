#include "utils/key_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace utils;
using namespace std::chrono_literals;

// Run twice: with a keychain service of its own (ATTENTIVORE_TEST_KEYRING=present) and with no
// session bus at all (absent).
class TestKeyStore : public QObject {
    Q_OBJECT

    bool present() const { return qgetenv("ATTENTIVORE_TEST_KEYRING") == "present"; }

private slots:
    void init() { key_store::use_service_for_tests(QStringLiteral("attentivore-test-%1").arg(QCoreApplication::applicationPid())); }

    void store_read_again_and_remove()
    {
        if (!present())
            QSKIP("needs the keychain service");
        auto first = key_store::read();
        QVERIFY2(first.has_value(), qPrintable(first ? QString() : first.error().detail));
        QVERIFY(!first->has_value());

        QVERIFY(key_store::write(QStringLiteral("gsk_test_key")).has_value());
        QCOMPARE(key_store::cached(), std::optional<QString>(QStringLiteral("gsk_test_key")));
        // Read back from the service, not from what this run kept.
        key_store::use_service_for_tests(QStringLiteral("attentivore-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(!key_store::cached());
        QCOMPARE(key_store::read().value(), std::optional<QString>(QStringLiteral("gsk_test_key")));

        QVERIFY(key_store::remove().has_value());
        QVERIFY(!key_store::cached());
        key_store::use_service_for_tests(QStringLiteral("attentivore-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(!key_store::read().value().has_value());
    }

    // Without a keychain service every step says so, promptly, and nothing is kept.
    void no_service_is_reported_as_unreachable()
    {
        if (present())
            QSKIP("a keychain service is running");
        QElapsedTimer clock;
        clock.start();
        const auto r = key_store::read(3s);
        QVERIFY(!r);
        QCOMPARE(r.error().problem, key_store::Problem::Unreachable);
        const auto w = key_store::write(QStringLiteral("gsk_never_stored"), 3s);
        QVERIFY(!w);
        QCOMPARE(w.error().problem, key_store::Problem::Unreachable);
        QVERIFY(!w.error().detail.contains(QStringLiteral("gsk_never_stored")));
        QVERIFY(!key_store::cached());
        QVERIFY(clock.elapsed() < 10'000);
    }

    // Closing the program ends the waits at once, and every later call.
    void closing_ends_every_wait()
    {
        key_store::cancel_waits();
        QElapsedTimer clock;
        clock.start();
        const auto r = key_store::read(60s);
        QVERIFY(!r);
        QCOMPARE(r.error().detail, QStringLiteral("closing"));
        QVERIFY(clock.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(TestKeyStore)
#include "test_key_store.moc"
