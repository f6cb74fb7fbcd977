#include "gui/resources.h"
#include "gui/utils/resource_cache.h"
#include "gui/utils/svg_loader.h"
#include "support/capture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace gui::resources;
using gui::utils::svg_loader::convert_svg_to_png;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

const QByteArray icon_svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'><rect x='0' y='0' width='16' height='16'/></svg>";

} // namespace

class TestResources : public QObject {
    Q_OBJECT
private slots:
    void resolution()
    {
        QTemporaryDir dir;
        const QString bundle_exe = dir.filePath("X.app/Contents/MacOS/app");
        QDir().mkpath(dir.filePath("X.app/Contents/MacOS"));
        QDir().mkpath(dir.filePath("X.app/Contents/Resources"));
        QCOMPARE(resolve_resource_path_for(bundle_exe, "images/logo.png"), dir.filePath("X.app/Contents/MacOS/../Resources/images/logo.png"));

        const QString build_exe = dir.filePath("build/attentivore");
        QDir().mkpath(dir.filePath("build/resources"));
        QCOMPARE(resolve_resource_path_for(build_exe, "fonts/a.ttf"), dir.filePath("build/resources/fonts/a.ttf"));

        // Installed: bin/attentivore with share/attentivore/resources.
        const QString installed_exe = dir.filePath("usr/bin/attentivore");
        QDir().mkpath(dir.filePath("usr/share/attentivore/resources"));
        QCOMPARE(resolve_resource_path_for(installed_exe, "images/logo.png"), dir.filePath("usr/share/attentivore/resources/images/logo.png"));

        // Nowhere beside it: the installed place, never the current folder.
        const QString bare_exe = dir.filePath("bare/attentivore");
        QDir().mkpath(dir.filePath("bare"));
        const QString installed = QStringLiteral(ATTENTIVORE_RESOURCES_INSTALLED "/images/logo.png");
        QCOMPARE(resolve_resource_path_for(bare_exe, "images/logo.png"), installed);
        QCOMPARE(resolve_resource_path_for(std::nullopt, "images/logo.png"), installed);
        QVERIFY(executable_path().has_value());
    }

    void svg_sizes_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QSize>("size");
        QTest::newRow("16 x 16") << icon_svg << QSize(32, 32);
        QTest::newRow("0.4 x 0.4") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='0.4' height='0.4'><circle cx='0.2' cy='0.2' r='0.2'/></svg>") << QSize(2, 2);
        QTest::newRow("16.5 x 10") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='16.5' height='10'><path d='M0 0h16v10z'/></svg>") << QSize(34, 20);
        QTest::newRow("viewBox only") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 576 512'><path d='M0 0h10v10z'/></svg>") << QSize(1152, 1024);
        QTest::newRow("no size") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'><ellipse cx='5' cy='5' rx='5' ry='3'/></svg>") << QSize(200, 200);
        QTest::newRow("shipped icon") << QByteArray() << QSize(48, 48);
    }
    void svg_sizes()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QSize, size);
        if (svg.isEmpty()) {
            QFile f(QFINDTESTDATA("../resources/images/icons/home-solid.svg"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            svg = f.readAll();
        }
        auto png = convert_svg_to_png(svg);
        QVERIFY2(png, png ? "" : qPrintable(png.error()));
        QVERIFY(png->startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(*png).size(), size);
    }

    void recoloured_white()
    {
        auto png = convert_svg_to_png(icon_svg);
        QVERIFY(png);
        const QImage img = QImage::fromData(*png);
        QCOMPARE(img.pixelColor(16, 16), QColor(255, 255, 255, 255));
        // Other elements keep their colours.
        auto line = convert_svg_to_png("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='4'/></svg>");
        QVERIFY(line);
        QCOMPARE(QImage::fromData(*line).pixelColor(10, 10), QColor(255, 0, 0));
    }

    void svg_errors_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QString>("error");
        QTest::newRow("fill already set") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><path fill='red' d='M0 0h4v4z'/></svg>")
                                          << "SVG parsing error: ";
        QTest::newRow("not XML") << QByteArray("hello, world") << "SVG parsing error: ";
        QTest::newRow("huge size") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='1e9' height='1e9'><rect width='1' height='1'/></svg>")
                                   << "Failed to create pixmap";
        QTest::newRow("wide") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40000' height='1'><rect width='1' height='1'/></svg>")
                              << "Failed to create pixmap";
    }
    void svg_errors()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QString, error);
        auto png = convert_svg_to_png(svg);
        QVERIFY(!png);
        QVERIFY2(png.error().startsWith(error), qPrintable(png.error()));
        if (error.startsWith("SVG"))
            QVERIFY(png.error().size() > error.size());
    }

    // Each icon rendered when building is exactly what the renderer makes of the icon's bytes
    // (here, where the rendered folder is not beside the test, the renderer runs).
    void icons_rendered_when_building()
    {
        const QStringList icons = QDir(QStringLiteral(ATTENTIVORE_ICONS_DIR)).entryList({ QStringLiteral("*.svg") });
        QVERIFY(icons.size() >= 8);
        for (const QString& icon : icons) {
            QFile svg(QStringLiteral(ATTENTIVORE_ICONS_DIR "/") + icon);
            QVERIFY(svg.open(QIODevice::ReadOnly));
            const QByteArray bytes = svg.readAll();
            QFile rendered(QStringLiteral(ATTENTIVORE_RENDERED_ICONS "/")
                           + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QStringLiteral(".png"));
            QVERIFY2(rendered.open(QIODevice::ReadOnly), qPrintable(icon));
            const auto now = convert_svg_to_png(bytes);
            QVERIFY(now);
            QCOMPARE(rendered.readAll(), *now);
        }
    }

    void icon_loading_and_cache()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cached-icon.svg");
        write(path, icon_svg);
        OutputCapture out;
        auto first = load_svg_icon(path, 3);
        QCOMPARE(first.index, 3u);
        QVERIFY(first.result.is_ok());
        QCOMPARE(out.out().mid(0, 3), QStringList({ "Attempting to load icon: cached-icon.svg from path: " + path,
                                                    "Resolved path: \"" + path + "\"",
                                                    QStringLiteral("Read SVG file from disk: cached-icon.svg (%1 bytes)").arg(icon_svg.size()) }));
        QVERIFY(out.out().at(3).startsWith("Successfully converted SVG to PNG: cached-icon.svg ("));
        QFile::remove(path);
        out.clear();
        auto second = load_svg_icon(path, 5);
        QVERIFY(second.result.is_ok());
        QCOMPARE(second.result.handle().bytes(), first.result.handle().bytes());
        QCOMPARE(out.out(), QStringList({ "Attempting to load icon: cached-icon.svg from path: " + path, "Found icon in cache: cached-icon.svg" }));
    }

    void icon_failures()
    {
        QTemporaryDir dir;
        OutputCapture out;
        const QString missing = dir.filePath("missing-icon.svg");
        auto r = load_svg_icon(missing, 1);
        QVERIFY(!r.result.is_ok());
        QCOMPARE(r.result.error(), QStringLiteral("Failed to read SVG icon file: No such file or directory"));
        QCOMPARE(out.out().last(), "Failed to read SVG icon file: \"" + missing + "\" - Error: No such file or directory");
        // A failed load leaves no cache entry.
        QVERIFY(!gui::utils::resource_cache::RESOURCE_CACHE().get("missing-icon.svg"));

        const QString bad = dir.filePath("bad-icon.svg");
        write(bad, "<svg");
        out.clear();
        auto b = load_svg_icon(bad, 2);
        QVERIFY(b.result.error().startsWith("Failed to convert SVG to PNG: SVG parsing error: "));
        QVERIFY(out.out().last().startsWith("Failed to convert SVG to PNG: bad-icon.svg - Error: SVG parsing error: "));
    }

    // The logo: missing, then read once and kept (later reads print nothing and ignore the file).
    void logo()
    {
        OutputCapture out;
        QTemporaryDir dir;
        set_resource_base_for_tests(dir.filePath("resources"));
        const QString shown = QStringLiteral("Resolved logo path: \"%1\"").arg(dir.filePath("resources/images/logo.png"));
        auto missing = load_logo();
        QVERIFY(!missing.is_ok());
        QVERIFY(missing.error().startsWith("Failed to read image file: "));
        QCOMPARE(out.out(), QStringList({ shown }));

        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x07');
        write(dir.filePath("resources/images/logo.png"), png);
        out.clear();
        auto first = load_logo();
        QVERIFY(first.is_ok());
        QCOMPARE(first.handle().bytes(), png);
        QCOMPARE(out.out(), QStringList({ shown }));

        write(dir.filePath("resources/images/logo.png"), "changed on disk");
        out.clear();
        auto cached = load_logo();
        set_resource_base_for_tests({});
        QVERIFY(cached.is_ok());
        QCOMPARE(cached.handle().bytes(), png);
        QVERIFY(out.out().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "test_resources.moc"
