/*
 * Turns SVG bytes into PNG bytes, first by looking in the resources for a ready PNG named after
 * the input's SHA-256, then by calling a renderer in a separately loaded module. The module is
 * loaded on the first miss, so a hit does not need it.
 */
#include "gui/utils/svg_loader.h"

#include "gui/resources.h"
#include "utils/module.h"

#include <QCryptographicHash>
#include <QFile>

namespace gui::utils::svg_loader {

namespace {

using Render = bool (*)(const QByteArray*, QByteArray*, QString*);

struct Renderer {
    Render render = nullptr;
    QString error;
};

const Renderer& renderer()
{
    // Runs once, even when several threads ask first; a failed load is kept as well, so later
    // calls repeat its error without another try.
    static const Renderer loaded = [] {
        Renderer r;
        if (auto f = ::utils::module::entry(ATTENTIVORE_SVG_MODULE_NAME, ATTENTIVORE_SVG_MODULE_BUILT, "attentivore_svg_to_png"))
            r.render = reinterpret_cast<Render>(*f);
        else
            r.error = f.error();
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
    // A missing, unreadable or empty file falls through to the module.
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
