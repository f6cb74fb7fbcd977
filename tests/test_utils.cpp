/*
 * Tests small helpers without opening a window: quoting text for output, joining an error to its
 * causes, finding an entry in a loadable module, reading settings from the environment, making
 * notifications and following the system's time zone. Environment variables belong to the whole
 * process, so the tests that set them unset or restore them at the end; otherwise a later test
 * would read what an earlier one left behind.
 */
#include "config/settings.h"
#include "gui/models/app_usage.h"
#include "gui/models/notification.h"
#include "utils/error.h"
#include "utils/module.h"
#include "utils/output.h"
#include "utils/time_zone.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <ctime>

#include <QTest>

using gui::models::Notification;
using gui::models::NotificationType;

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    // Rows for quoted_form: Qt Test runs the slot without the _data suffix once per row, and
    // QFETCH picks the columns up by name.
    void quoted_form_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "GUI error: x" << "\"GUI error: x\"";
        QTest::newRow("quotes and backslashes") << "a \"b\" c\\d" << "\"a \\\"b\\\" c\\\\d\"";
        QTest::newRow("control characters") << "a\nb\tc\rd" << "\"a\\nb\\tc\\rd\"";
        QTest::newRow("other control") << QString("x") + QChar(0x1b) << "\"x\\u{1b}\"";
        QTest::newRow("unicode kept") << "caf\u00e9 \u2713" << "\"caf\u00e9 \u2713\"";
    }
    void quoted_form()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(utils::output::quoted(text), expected);
    }

    void error_full_description_has_the_chain()
    {
        const utils::Error outer(QStringLiteral("error sending request"), { QStringLiteral("connection refused") });
        QCOMPARE(outer.full(), QStringLiteral("error sending request: connection refused"));
    }

    // A module that is not there, or lacks its entry, is a clear error, not a crash.
    void module_entry_errors()
    {
        auto absent = utils::module::entry("attentivore_absent.so", "/nonexistent/attentivore_absent.so", "entry");
        QVERIFY(!absent);
        QCOMPARE(absent.error(), QStringLiteral("attentivore_absent.so not found"));
        auto no_entry = utils::module::entry("attentivore_http.so", ATTENTIVORE_TEST_HTTP_MODULE, "no_such_entry");
        QVERIFY(!no_entry);
        QVERIFY2(no_entry.error().contains("no_such_entry"), qPrintable(no_entry.error()));
        QVERIFY(utils::module::entry("attentivore_http.so", ATTENTIVORE_TEST_HTTP_MODULE, "attentivore_http_post"));
    }

    void settings_environment_over_default()
    {
        // Unset first, so that a value inherited from the shell cannot hide the default.
        qunsetenv("ATTENTIVORE_TEST_SETTING");
        QCOMPARE(config::settings::from_environment("ATTENTIVORE_TEST_SETTING", "built-in"), QStringLiteral("built-in"));
        qputenv("ATTENTIVORE_TEST_SETTING", "from env");
        QCOMPARE(config::settings::from_environment("ATTENTIVORE_TEST_SETTING", "built-in"), QStringLiteral("from env"));
        // Set but empty still wins: it is how a build-time default is switched off.
        qputenv("ATTENTIVORE_TEST_SETTING", "");
        QCOMPARE(config::settings::from_environment("ATTENTIVORE_TEST_SETTING", "built-in"), QString());
        qunsetenv("ATTENTIVORE_TEST_SETTING");
    }

    void settings_read_their_variables()
    {
        qputenv("ATTENTIVORE_CREDIT_NAME", "Ada");
        qputenv("ATTENTIVORE_LLM_BASE_URL", "https://llm.example");
        QCOMPARE(config::settings::credit_name(), QStringLiteral("Ada"));
        QCOMPARE(config::settings::llm_base_url(), QStringLiteral("https://llm.example"));
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        QVERIFY(!config::settings::llm_api_key());
        qputenv("ATTENTIVORE_LLM_API_KEY", "k");
        QCOMPARE(*config::settings::llm_api_key(), QStringLiteral("k"));
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        qunsetenv("ATTENTIVORE_CREDIT_NAME");
        qunsetenv("ATTENTIVORE_LLM_BASE_URL");
    }

    void notification_make()
    {
        const Notification a = Notification::make("T", "M", NotificationType::Warning);
        const Notification b = Notification::make("T", "M", NotificationType::Warning);
        QVERIFY(a.id != b.id);
        QCOMPARE(a.id.version(), QUuid::Random);
        QVERIFY(!a.read);
        QCOMPARE(a.title, QStringLiteral("T"));
        QCOMPARE(a.notification_type, NotificationType::Warning);
        QCOMPARE(a.timestamp.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
        QVERIFY(qAbs(a.timestamp.msecsTo(QDateTime::currentDateTime())) < 5000);
        // Pins the number behind the name: reordering the enumerators would fail here.
        QCOMPARE(int(NotificationType::Tip), 3);
    }

    // The system's zone is read once, and again when it changes (a student who travels), but a
    // zone the user named stays theirs.
    void the_time_zone_is_read_once_and_followed()
    {
#if defined(__GLIBC__)
        const QByteArray before = qgetenv("TZ");
        const bool had = qEnvironmentVariableIsSet("TZ");
        // Runs on every way out, including the early return of a failed check. A TZ that was unset
        // is unset again, not set to an empty string, and tzset makes the C library take the
        // change up.
        const auto restore = qScopeGuard([&] {
            if (had)
                qputenv("TZ", before);
            else
                qunsetenv("TZ");
            tzset();
        });
        QTemporaryDir dir;
        const QString zone = dir.filePath("localtime");
        QVERIFY(QFile::copy("/usr/share/zoneinfo/Europe/Berlin", zone));
        // A fixed instant in January, given in UTC: Berlin is then one hour ahead (3600 s), with
        // no summer time to shift the expected offset.
        const QDateTime winter = QDateTime(QDate(2027, 1, 4), QTime(12, 0), QTimeZone::utc());
        qputenv("TZ", "Asia/Tokyo");
        utils::time_zone::read_once(zone.toLocal8Bit().constData());
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Tokyo")); // the user's
        qunsetenv("TZ");
        utils::time_zone::read_once(zone.toLocal8Bit().constData());
        // The leading colon is the TZ form that glibc reads as the name of a zone file, here the
        // temporary copy.
        QCOMPARE(qgetenv("TZ"), ':' + zone.toLocal8Bit());
        QCOMPARE(winter.toLocalTime().offsetFromUtc(), 3600);
        // Nothing has changed on disk yet, so this call must leave the offset alone.
        utils::time_zone::follow();
        QCOMPARE(winter.toLocalTime().offsetFromUtc(), 3600);
        // The system's zone replaced, as the system does it: a new file in its place.
        QVERIFY(QFile::copy("/usr/share/zoneinfo/Asia/Tokyo", zone + ".new"));
        // QFile::copy does not overwrite an existing file, so the new zone is copied beside the
        // old one and renamed over it. The path stays the same while the file behind it is another
        // one.
        QVERIFY(std::rename(qPrintable(zone + ".new"), qPrintable(zone)) == 0);
        utils::time_zone::follow();
        QCOMPARE(winter.toLocalTime().offsetFromUtc(), 9 * 3600);
#else
        QSKIP("other systems' libraries follow the zone themselves");
#endif
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
