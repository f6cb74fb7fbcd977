#include "gui/utils/svg_loader.h"

#include "gui/resources.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace gui::utils::svg_loader {

namespace {

using Render = bool (*)(const QByteArray*, QByteArray*, QString*);

struct Renderer {
    Render render = nullptr;
    QString error;
};

// Looks for the module beside the program, in a macOS bundle's PlugIns, then where it was built.
const Renderer& renderer()
{
    static const Renderer loaded = [] {
        Renderer r;
        QStringList places;
        if (QCoreApplication::instance()) {
            const QString dir = QCoreApplication::applicationDirPath();
            places << dir + QStringLiteral("/" ATTENTIVORE_SVG_MODULE_NAME)
                   << QDir::cleanPath(dir + QStringLiteral("/../PlugIns/" ATTENTIVORE_SVG_MODULE_NAME));
        }
        places << QStringLiteral(ATTENTIVORE_SVG_MODULE_BUILT);
        for (const QString& place : places) {
            QLibrary library(place);
            if (!QFileInfo::exists(place))
                continue;
            if (auto f = reinterpret_cast<Render>(library.resolve("attentivore_svg_to_png"))) {
                r.render = f; // the library stays loaded: QLibrary never unloads on destruction
                return r;
            }
            r.error = library.errorString();
        }
        if (r.error.isEmpty())
            r.error = QStringLiteral("SVG renderer not found");
        return r;
    }();
    return loaded;
}

} // namespace

std::expected<QByteArray, QString> convert_svg_to_png(const QByteArray& svg)
{
    // Rendered when the program was built, by this same renderer, from these very bytes.
    QFile rendered(resources::resolve_resource_path(QStringLiteral("images/icons/rendered/")
                                                    + QString::fromLatin1(QCryptographicHash::hash(svg, QCryptographicHash::Sha256).toHex())
                                                    + QStringLiteral(".png")));
    if (rendered.open(QIODevice::ReadOnly))
        if (QByteArray png = rendered.readAll(); !png.isEmpty())
            return png;
    const Renderer& r = renderer();
    if (!r.render)
        return std::unexpected(QStringLiteral("SVG renderer unavailable: ") + r.error);
    QByteArray png;
    QString error;
    if (!r.render(&svg, &png, &error))
        return std::unexpected(error);
    return png;
}

} // namespace gui::utils::svg_loader
