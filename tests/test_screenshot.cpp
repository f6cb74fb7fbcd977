#include "utils/notices.h"
#include "platform/front_app.h"
#include "platform/permissions.h"
#include "support/capture.h"
#include "utils/screenshot.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>


#include <QTest>

#include <QDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace utils::screenshot;

namespace {

// The number of colour components written in a JPEG's start-of-frame segment.
int jpeg_components(const QByteArray& jpeg)
{
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        if (uchar(jpeg[i]) != 0xff)
            return -1;
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)
            return uchar(jpeg[i + 9]);
        i += 2 + length;
    }
    return -1;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestScreenshot : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // On a Mac the tests capture the screen as the terminal that runs them: without its Screen
    // Recording permission they are skipped (the system is never asked: that would prompt).
    void initTestCase()
    {
        if (!platform::screen_capture_allowed())
            QSKIP("Screen Recording is not allowed for the program that runs the tests: allow your terminal in System "
                  "Settings → Privacy & Security → Screen Recording to run the screenshot tests");
    }

    // The rule: allowed, else asked in the run that first asked, else denied.
    void screen_access_rule_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("first_asked_here");
        QTest::addColumn<int>("access");
        QTest::newRow("allowed") << true << false << int(platform::Access::Granted);
        QTest::newRow("allowed right after asking") << true << true << int(platform::Access::Granted);
        QTest::newRow("asked in this run") << false << true << int(platform::Access::Asked);
        QTest::newRow("asked in an earlier run") << false << false << int(platform::Access::Denied);
    }
    void screen_access_rule()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, first_asked_here);
        QFETCH(int, access);
        QCOMPARE(int(platform::screen_access_of(allowed, first_asked_here)), access);
        QCOMPARE(platform::state_text(platform::State::AskedRestart), QStringLiteral("asked: takes effect after a restart"));
    }

    // Without the permission nothing is captured, and the student is told once. Refused: where to
    // allow it and to restart, and Permissions reads "refused". Asked for the first time in this
    // run: the system's prompt is up and its answer applies only after a restart, so no refusal is
    // recorded or told, and the notice offers the restart.
    void capture_without_the_permission_data()
    {
        QTest::addColumn<QByteArray>("staged");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("not_said");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("notice");
        using ::utils::notices::Notice;
        QTest::newRow("refused") << QByteArray("denied") << "Screen Recording" << "Screen Recording Not Allowed" << "Restart to Use"
                                 << int(platform::State::Refused) << int(Notice::ScreenRecordingRefused);
        QTest::newRow("asked in this run") << QByteArray("asked") << "takes effect when Attentivore starts again"
                                           << "Restart to Use Screen Recording" << "Not Allowed" << int(platform::State::AskedRestart)
                                           << int(Notice::ScreenRecordingAsked);
    }
    void capture_without_the_permission()
    {
#ifdef Q_OS_MACOS
        QSKIP("a refusal or a first prompt cannot be staged on a Mac without changing the student's permissions");
#endif
        QFETCH(QByteArray, staged);
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, not_said);
        QFETCH(int, state);
        QFETCH(int, notice);
        OutputCapture out;
        ::utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
        qputenv("ATTENTIVORE_TEST_SCREEN_CAPTURE", staged);
        const QString path = m_dir.filePath(QString::fromLatin1(staged) + QStringLiteral(".jpg"));
        for (int i = 0; i < 2; ++i) {
            auto r = capture_screenshot(path);
            QVERIFY(!r);
            QVERIFY2(r.error().full().contains(error), qPrintable(r.error().full()));
        }
        qunsetenv("ATTENTIVORE_TEST_SCREEN_CAPTURE");
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(out.out().filter(title + QStringLiteral(": ")).size(), 1);
        QVERIFY(out.out().filter(not_said).isEmpty());
        QVERIFY(out.err().isEmpty());
        QCOMPARE(int(platform::state(platform::Permission::ScreenRecording)), state);
        QCOMPARE(::utils::notices::text(::utils::notices::Notice(notice)).action, ::utils::notices::Action::Restart);
        // Allowed again: the next capture works and reads so.
        QVERIFY(capture_screenshot(path));
        QCOMPARE(platform::state(platform::Permission::ScreenRecording), platform::State::NotNeeded);
        ::utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
    }

    void writes_a_three_component_jpeg_of_the_first_screen()
    {
        if (QGuiApplication::screens().size() > 1)
            QSKIP("two screens: the capture is the front window's");
        OutputCapture out;
        const QString path = m_dir.filePath("shot.jpg");
        QVERIFY(capture_screenshot(path));
        QCOMPARE(out.out(), QStringList({ "Screenshot saved to " + path }));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QScreen* screen = QGuiApplication::screens().first();
        QCOMPARE(reader.size(), screen->geometry().size() * screen->devicePixelRatio());
        QCOMPARE(jpeg_components(read(path)), 3);
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // Which screen is captured: the front window's (by its middle, else by the most of it), else
    // the pointer's, else the first.
    void the_screen_of_the_front_window_data()
    {
        QTest::addColumn<QRect>("window"); // empty: not known
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("screen");
        QTest::newRow("on the second") << QRect(900, 100, 400, 300) << QPoint(10, 10) << 1;
        QTest::newRow("on the first") << QRect(100, 100, 400, 300) << QPoint(1000, 10) << 0;
        QTest::newRow("across: its middle's") << QRect(600, 100, 500, 300) << QPoint(10, 10) << 1;
        QTest::newRow("middle off every screen: the most of it") << QRect(700, 500, 500, 500) << QPoint(10, 10) << 1;
        QTest::newRow("not known: the pointer's") << QRect() << QPoint(1000, 10) << 1;
        QTest::newRow("off every screen: the pointer's") << QRect(5000, 5000, 10, 10) << QPoint(1000, 10) << 1;
        QTest::newRow("nothing to go by: the first") << QRect() << QPoint(-500, -500) << 0;
    }
    void the_screen_of_the_front_window()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, pointer);
        QFETCH(int, screen);
        // 800 × 600 with a 1024 × 768 display to its right, their tops level.
        const QList<QRect> screens { QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768) };
        QCOMPARE(int(utils::screenshot::screen_for(screens, window.isNull() ? std::nullopt : std::optional<QRect>(window), pointer)), screen);
    }

    // With two displays the capture is of the one the front window is on (the two-screen run puts
    // it on the second, which is larger than the first).
    void captures_the_screen_the_front_window_is_on()
    {
        const auto screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QSKIP("one screen here; the two-screen run places the front window on the second");
        const auto bounds = platform::front_window_bounds();
        QVERIFY(bounds);
        const QScreen* second = screens.at(1);
        QVERIFY2(second->geometry().contains(bounds->center()), qPrintable(QStringLiteral("%1,%2").arg(bounds->x()).arg(bounds->y())));
        OutputCapture out;
        const QString path = m_dir.filePath("second.jpg");
        QVERIFY(capture_screenshot(path));
        const QSize wanted = second->geometry().size() * second->devicePixelRatio();
        QCOMPARE(QImageReader(path).size(), wanted); // both screens are below the longest side a capture keeps
        QVERIFY(second->geometry().size() != screens.first()->geometry().size());
    }

    // A capture larger than the configured longest side is scaled down, keeping its shape.
    void capture_is_scaled_to_the_longest_side()
    {
        OutputCapture out;
        const QString path = m_dir.filePath("small.jpg");
        const QScreen* screen = QGuiApplication::screens().first();
        const QSize full = screen->geometry().size() * screen->devicePixelRatio();
        const int limit = std::max(full.width(), full.height()) / 2;
        qputenv("ATTENTIVORE_SCREENSHOT_MAX_SIDE", QByteArray::number(limit));
        const bool ok = bool(capture_screenshot(path));
        qunsetenv("ATTENTIVORE_SCREENSHOT_MAX_SIDE");
        QVERIFY(ok);
        QCOMPARE(QImageReader(path).size(), full.scaled(QSize(limit, limit), Qt::KeepAspectRatio));
    }

    void fit_within_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("large screen") << QSize(2880, 1800) << QSize(1600, 1000);
        QTest::newRow("tall") << QSize(1000, 3000) << QSize(533, 1600);
        QTest::newRow("at the limit") << QSize(1600, 900) << QSize(1600, 900);
        QTest::newRow("within") << QSize(1280, 800) << QSize(1280, 800);
    }
    void fit_within()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, fitted);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QImage out = utils::screenshot::fit_within(img, 1600);
        QCOMPARE(out.size(), fitted);
        if (fitted == size)
            QCOMPARE(out.constBits(), img.constBits()); // the very same pixels, not a copy
    }

    void grey_image_is_written_with_three_components()
    {
        QImage grey(8, 8, QImage::Format_Grayscale8);
        grey.fill(128);
        QCOMPARE(jpeg_components(encode_jpeg(grey).value()), 3);
    }

    void second_capture_replaces_the_first_and_links_are_not_followed()
    {
        OutputCapture out;
        const QString path = m_dir.filePath("replace.jpg");
        const QString target = m_dir.filePath("victim.txt");
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        QVERIFY(QFile::link(target, path));
        QVERIFY(capture_screenshot(path));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(read(target), QByteArray("keep me"));
        QCOMPARE(read(path).left(2), QByteArray("\xff\xd8"));
        // A second capture replaces whatever the file holds.
        {
            QFile junk(path);
            QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
            junk.write("junk that is no picture");
        }
        QVERIFY(capture_screenshot(path));
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(read(path).left(2), QByteArray("\xff\xd8"));
        // No temporary files are left behind.
        QCOMPARE(QDir(m_dir.path()).entryList({ "replace.jpg.*" }, QDir::Files).size(), 0);
    }

    void unwritable_folder()
    {
        OutputCapture out;
        auto r = capture_screenshot(m_dir.filePath("no/such/dir/shot.jpg"));
        QVERIFY(!r);
        QVERIFY2(r.error().message.startsWith("Error saving screenshot: "), qPrintable(r.error().message));
        QVERIFY(out.out().isEmpty());
    }

    void from_another_thread_while_the_gui_serves()
    {
        OutputCapture out;
        set_gui_thread_serving(true);
        std::expected<void, utils::Error> result = std::unexpected(utils::Error());
        std::atomic<bool> done { false };
        std::thread t([&] {
            result = capture_screenshot(m_dir.filePath("thread.jpg"));
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        t.join();
        QVERIFY(result);

        // Once the GUI stops serving, a request fails at once instead of waiting.
        set_gui_thread_serving(false);
        std::thread t2([&] { result = capture_screenshot(m_dir.filePath("late.jpg")); });
        t2.join();
        QVERIFY(!result);
        QVERIFY(result.error().message.startsWith("Error getting screens: "));
    }

    void pending_request_fails_when_the_gui_stops()
    {
        set_gui_thread_serving(true);
        std::expected<void, utils::Error> result = std::unexpected(utils::Error());
        // The main thread does not process events here, so the request stays pending until the
        // GUI stops serving.
        std::thread t([&] { result = capture_screenshot(m_dir.filePath("pending.jpg")); });
        for (int i = 0; i < 10000 && pending_requests() == 0; ++i)
            QThread::msleep(1);
        QCOMPARE(pending_requests(), std::size_t(1));
        set_gui_thread_serving(false);
        t.join();
        QVERIFY(!result);
        QCOMPARE(result.error().message, QStringLiteral("Error getting screens: the GUI has stopped"));
    }
};

QTEST_MAIN(TestScreenshot)
#include "test_screenshot.moc"
