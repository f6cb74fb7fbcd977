#include "gui/app.h"
#include "gui/resources.h"
#include "support/capture.h"
#include "ui/renderer.h"
#include "ui/window.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

using namespace gui;
using namespace gui::app;
using namespace gui::messages::msg;
using gui::messages::ImageResult;

namespace {

ImageResult ok_image() { return ImageResult::ok(ui::ImageHandle::from_bytes("png")); }

template<class T>
bool yields(const Command& c, std::size_t count = 1)
{
    if (c.tasks().size() != count)
        return false;
    for (const auto& t : c.tasks())
        if (!std::holds_alternative<T>(t.run()))
            return false;
    return true;
}

// Runs the loading sequence with resources in a folder whose "resources" holds what the test puts
// there (the tests' own directory has no resources beside it).
struct Fixture {
    QTemporaryDir dir;
    OutputCapture out;
    AttentivoreGUI app;

    Fixture() : app(AttentivoreGUI::make(Flags {}).first)
    {
        gui::resources::set_resource_base_for_tests(dir.filePath("resources"));
        out.clear();
    }
    ~Fixture() { gui::resources::set_resource_base_for_tests({}); }

    void add_font(const QString& relative)
    {
        QDir().mkpath(dir.filePath("resources/fonts"));
        QFile::copy(QFINDTESTDATA("../resources/fonts/sarasa-mono-sc-regular.ttf"), dir.filePath("resources/" + relative));
    }
};

} // namespace

class TestLoading : public QObject {
    Q_OBJECT
private slots:
    // Runs first, before any test has registered the theme's face: text measured in the
    // theme's family before the face arrives is measured again afterwards.
    void window_measures_again_once_the_theme_face_arrives()
    {
        ui::HostWindow window { ui::WindowSettings {} };
        const ui::Font theme { QStringLiteral("Sarasa Mono SC") };
        window.set_tree(ui::text(QStringLiteral("MMMM")).size(24).font(theme));
        const qreal before = window.layout_root().rect.width();

        Fixture f;
        f.add_font(REGULAR_FONT_PATH);
        const Command c = f.app.update(IconLoaded { 7, ok_image() });
        QVERIFY(std::holds_alternative<FontLoaded>(c.tasks().at(0).run()));
        const qreal after = QFontMetricsF(ui::qfont(theme, 24)).horizontalAdvance(QStringLiteral("MMMM"));
        QVERIFY(qAbs(after - before) > 1);
        QTRY_COMPARE(window.layout_root().rect.width(), after);
    }

    void ordinary_run()
    {
        Fixture f;
        f.add_font(REGULAR_FONT_PATH);
        f.add_font(BOLD_FONT_PATH);
        auto& app = f.app;

        QVERIFY(yields<ImageLoaded>(app.update(StartLoading {})));
        QCOMPARE(app.loading_progress, 10.0f);
        f.out.clear();

        const Command icons = app.update(ImageLoaded { ok_image() });
        QCOMPARE(app.loading_progress, 33.0f);
        QVERIFY(app.logo.has_value());
        QCOMPARE(icons.tasks().size(), 8u);
        QCOMPARE(app.icons.size(), 8u);
        for (const auto& [name, handle] : app.icons)
            QVERIFY(!handle);
        QCOMPARE(f.out.out().mid(0, 4), QStringList({ "Logo loaded successfully", "Starting to load 8 icons",
                                                      "Scheduling icon load #0: arrow-left from path: images/icons/arrow-left-solid.svg",
                                                      "Scheduling icon load #1: home from path: images/icons/home-solid.svg" }));
        QCOMPARE(f.out.out().last(), QStringLiteral("Scheduling icon load #7: github from path: images/icons/github.svg"));

        const float expected[] = { 33.0f, 35.125f, 37.25f, 39.375f, 41.5f, 43.625f, 45.75f };
        for (std::size_t i = 0; i < 7; ++i) {
            QVERIFY(app.update(IconLoaded { i, ok_image() }).is_none());
            QCOMPARE(app.loading_progress, expected[i]);
        }
        f.out.clear();
        const Command regular = app.update(IconLoaded { 7, ok_image() });
        QCOMPARE(app.loading_progress, 50.0f);
        QCOMPARE(f.out.out(), QStringList({ "Icon #7 (github) loaded successfully", "All icons loaded, proceeding to fonts" }));
        QVERIFY(yields<FontLoaded>(regular));
        QCOMPARE(regular.tasks()[0].where, Command::Where::Main);
        // Whatever an earlier test registered, the substitution is made again by this step.
        QFont::removeSubstitutions(QStringLiteral("Sarasa Mono SC"));
        QVERIFY(QFont::substitutes(QStringLiteral("Sarasa Mono SC")).isEmpty());
        const Message regular_loaded = regular.tasks()[0].run();
        QVERIFY(std::get<FontLoaded>(regular_loaded).outcome.ok);

        const Command bold = app.update(regular_loaded);
        QCOMPARE(app.loading_progress, 75.0f);
        QVERIFY(yields<FontLoaded>(bold));
        QVERIFY(yields<InitializeComplete>(app.update(FontLoaded { { true } })));
        QCOMPARE(app.loading_progress, 100.0f);
        QVERIFY(!app.initialized);
        f.out.clear();
        app.update(InitializeComplete {});
        QVERIFY(app.initialized);
        QCOMPARE(f.out.out(), QStringList({ "Application fully loaded!" }));
        // The stand-in face serves the theme's family name.
        QVERIFY(QFont::substitutes("Sarasa Mono SC").contains(QStringLiteral("DejaVu Sans Mono"), Qt::CaseInsensitive)
                || QFontDatabase::families().contains("Sarasa Mono SC"));
        for (const auto& [name, handle] : app.icons)
            QVERIFY2(handle.has_value(), qPrintable(name));
    }

    // Each combination of the two font files: the progress after each step and the error lines.
    void font_combinations_data()
    {
        QTest::addColumn<bool>("regular");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QList<float>>("progress");
        QTest::addColumn<QStringList>("errors");
        const QString no_regular = "Error loading regular font from \"resources/fonts/sarasa-mono-sc-regular.ttf\": ";
        const QString no_bold = "Error loading bold font from \"resources/fonts/sarasa-mono-sc-bold.ttf\": ";
        QTest::newRow("both") << true << true << QList<float>({ 50, 75, 100 }) << QStringList();
        QTest::newRow("regular only") << true << false << QList<float>({ 50, 100 }) << QStringList({ no_bold });
        QTest::newRow("bold only") << false << true << QList<float>({ 75, 100 }) << QStringList({ no_regular });
        QTest::newRow("neither") << false << false << QList<float>({ 100 }) << QStringList({ no_regular, no_bold });
    }
    void font_combinations()
    {
        QFETCH(bool, regular);
        QFETCH(bool, bold);
        QFETCH(QList<float>, progress);
        QFETCH(QStringList, errors);
        Fixture f;
        if (regular)
            f.add_font(REGULAR_FONT_PATH);
        if (bold)
            f.add_font(BOLD_FONT_PATH);
        auto& app = f.app;
        QList<float> trace;
        Command c = app.update(IconLoaded { 7, ImageResult::err("Failed to read SVG icon file: gone") });
        trace << app.loading_progress;
        while (yields<FontLoaded>(c)) {
            c = app.update(c.tasks()[0].run());
            trace << app.loading_progress;
        }
        QVERIFY(yields<InitializeComplete>(c));
        QCOMPARE(trace, progress);
        const QStringList lines = f.out.out();
        QCOMPARE(lines.mid(0, 2), QStringList({ "Failed to load icon #7 (github): Err(\"Failed to read SVG icon file: gone\")",
                                                "All icons loaded, proceeding to fonts" }));
        QCOMPARE(lines.size(), 2 + errors.size());
        for (int i = 0; i < errors.size(); ++i) {
            const QString line = QString(lines[2 + i]).replace(f.dir.path() + QLatin1Char('/'), QString()); // the fixture's folder
            QVERIFY2(line.startsWith(errors[i]), qPrintable(lines[2 + i]));
        }
    }

    // A file that opens but holds no font: the toolkit refuses it, and the sequence goes on.
    void a_file_that_is_no_font_is_refused()
    {
        Fixture f;
        QDir().mkpath(f.dir.filePath("resources/fonts"));
        QFile junk(f.dir.filePath("resources/" + REGULAR_FONT_PATH));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        Command c = f.app.update(IconLoaded { 7, ok_image() });
        QVERIFY(yields<FontLoaded>(c));
        const Message loaded = c.tasks()[0].run();
        QCOMPARE(std::get<FontLoaded>(loaded).outcome, messages::FontOutcome { false });
        QVERIFY(yields<InitializeComplete>(f.app.update(loaded)));
        QCOMPARE(f.app.loading_progress, 100.0f);
    }

    void icons_out_of_order_and_after_completion()
    {
        Fixture f;
        auto& app = f.app;
        app.update(ImageLoaded { ImageResult::err("Failed to read image file: No such file or directory") });
        QCOMPARE(f.out.out().first(), QStringLiteral("Failed to load logo: Err(\"Failed to read image file: No such file or directory\")"));
        QVERIFY(!app.logo);
        app.update(IconLoaded { 7, ok_image() }); // fonts missing: straight to 100
        app.update(InitializeComplete {});
        app.update(IconLoaded { 2, ok_image() });
        QCOMPARE(app.loading_progress, 37.25f);
        QVERIFY(app.initialized);
        QVERIFY(app.icons.at("cog").has_value());

        // An index past the table: empty name, nothing stored, progress by the formula.
        f.out.clear();
        const std::size_t before = app.icons.size();
        app.update(IconLoaded { 9, ok_image() });
        QCOMPARE(f.out.out(), QStringList({ "Icon #9 () loaded successfully" }));
        QCOMPARE(app.icons.size(), before);
        QCOMPARE(app.loading_progress, 52.125f);

        // A second ImageLoaded resets every icon to absent and schedules the eight again.
        QCOMPARE(app.update(ImageLoaded { ok_image() }).tasks().size(), 8u);
        QVERIFY(!app.icons.at("cog").has_value());
    }

    void font_loaded_reentry()
    {
        Fixture f;
        f.add_font(REGULAR_FONT_PATH);
        f.add_font(BOLD_FONT_PATH);
        auto& app = f.app;
        app.update(IconLoaded { 7, ok_image() });
        app.update(FontLoaded { { true } }); // 75, bold requested
        app.update(IconLoaded { 3, ok_image() }); // lowers the progress again
        QVERIFY(app.loading_progress < 75.0f);
        QVERIFY(yields<FontLoaded>(app.update(FontLoaded { { true } }))); // bold step once more
        QCOMPARE(app.loading_progress, 75.0f);
        QVERIFY(yields<InitializeComplete>(app.update(FontLoaded { { true } })));
    }
};

QTEST_MAIN(TestLoading)
#include "test_loading.moc"
