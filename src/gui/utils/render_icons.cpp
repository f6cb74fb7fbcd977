// Renders the program's SVG icons when it is built, with the renderer the program itself uses,
// each to <folder>/<SHA-256 of the SVG's bytes>.png. The program takes a rendering from there when
// one matches the bytes it read, and otherwise renders at run time; so a running program never
// loads the SVG library (about 10 MiB with what it pulls in, which stays mapped for good).
//
//   attentivore_render_icons FOLDER ICON.svg...
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

extern "C" bool attentivore_svg_to_png(const QByteArray* svg, QByteArray* png, QString* error);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: attentivore_render_icons FOLDER ICON.svg...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        QFile in(QString::fromLocal8Bit(argv[i]));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray svg = in.readAll();
        QByteArray png;
        QString error;
        if (!attentivore_svg_to_png(&svg, &png, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(error));
            return 1;
        }
        const QString name = QString::fromLatin1(QCryptographicHash::hash(svg, QCryptographicHash::Sha256).toHex()) + QStringLiteral(".png");
        QFile out(folder + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(png) != png.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
