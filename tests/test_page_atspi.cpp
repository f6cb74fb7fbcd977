// The rules of the Linux page reader: which pages are the browser's own, which document belongs
// to the window in front, and when a page read a moment ago is still the page. (The reader itself
// runs against real browsers in test_browsers.)
#include "platform/linux/page_atspi.h"

#include <QTest>

using namespace platform::atspi;
using std::chrono::milliseconds;

class TestPageAtspi : public QObject {
    Q_OBJECT
private slots:
    void browser_own_pages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("own");
        QTest::newRow("chromium's new tab") << "chrome://new-tab-page/" << true;
        QTest::newRow("chromium's third-party new tab") << "chrome://new-tab-page-third-party/" << true;
        QTest::newRow("firefox's new tab") << "about:newtab" << true;
        QTest::newRow("a blank page") << "about:blank" << true;
        QTest::newRow("firefox's home") << "about:home" << true;
        QTest::newRow("in capitals") << "ABOUT:BLANK" << true;
        QTest::newRow("a page") << "https://www.youtube.com/watch?v=1" << false;
        QTest::newRow("a local page") << "http://127.0.0.1:8000/lecture" << false;
        QTest::newRow("a page about about:") << "https://example.com/about:blank" << false;
        QTest::newRow("a file") << "file:///home/me/notes.html" << false;
    }
    void browser_own_pages()
    {
        QFETCH(QString, url);
        QFETCH(bool, own);
        QCOMPARE(browser_own_page(url), own);
    }

    void a_document_belongs_to_its_window_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("chromium") << "https://a.example/" << "Lecture 3" << "Lecture 3 - Chromium" << true;
        QTest::newRow("firefox") << "https://a.example/" << "Lecture 3" << "Lecture 3 — Mozilla Firefox" << true;
        QTest::newRow("no title yet") << "https://a.example/" << "" << "a.example - Chromium" << true;
        QTest::newRow("another tab's document") << "https://b.example/" << "Cats" << "Lecture 3 - Chromium" << false;
        QTest::newRow("still loading: no address") << "" << "Lecture 3" << "Lecture 3 - Chromium" << false;
        QTest::newRow("an address of spaces") << "  " << "" << "Lecture 3 - Chromium" << false;
        QTest::newRow("the title's case differs") << "https://a.example/" << "lecture 3" << "Lecture 3 - Chromium" << false;
    }
    void a_document_belongs_to_its_window()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, window);
        QFETCH(bool, belongs);
        QCOMPARE(belongs_to_window(url, title, window), belongs);
    }

    // A page read is given again without asking while the window and its title stay, for a while.
    void a_recent_read_is_kept_data()
    {
        QTest::addColumn<quint32>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("after_ms");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same, at once") << 7u << "Lecture" << 0 << true;
        QTest::newRow("the same, a moment before the reread") << 7u << "Lecture" << int(REREAD.count()) - 1 << true;
        QTest::newRow("the same, at the reread") << 7u << "Lecture" << int(REREAD.count()) << false;
        QTest::newRow("another title") << 7u << "Cats" << 0 << false;
        QTest::newRow("another window") << 8u << "Lecture" << 0 << false;
        QTest::newRow("no window") << 0u << "Lecture" << 0 << false;
    }
    void a_recent_read_is_kept()
    {
        QFETCH(quint32, window);
        QFETCH(QString, title);
        QFETCH(int, after_ms);
        QFETCH(bool, kept);
        const auto at = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        const Remembered last { 7, QStringLiteral("Lecture"), QStringLiteral("https://a.example/"), at };
        const auto got = still_current(last, window, title, at + milliseconds(after_ms));
        QCOMPARE(got.has_value(), kept);
        if (kept)
            QCOMPARE(*got, QStringLiteral("https://a.example/"));
        // Nothing was read yet: always asked.
        QVERIFY(!still_current(Remembered {}, 0, QString(), at));
    }

    // Without a session bus there is nothing to ask or switch on, and it says so; with one that
    // has the accessibility bus (a private one), switching on is seen at once.
    void the_switch()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") == QLatin1StringView("present")) {
            QCOMPARE(accessibility_enabled(), std::optional<bool>(false));
            const auto error = enable_accessibility();
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            QCOMPARE(accessibility_enabled(), std::optional<bool>(true));
            return;
        }
        QString why;
        QVERIFY(!accessibility_enabled(&why));
        QVERIFY(!why.isEmpty());
        const auto error = enable_accessibility();
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPageAtspi)
#include "test_page_atspi.moc"
