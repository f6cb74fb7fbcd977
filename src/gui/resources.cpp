/*
 * Turns a resource's relative path into a full one and loads the logo and the icons as image
 * handles. The path is built from the running executable's directory, unless a test has set a base
 * of its own. Both loaders ask the shared cache first, then resolve, read and store, so a later
 * request for the same name needs no disk access. Icons are converted from SVG to PNG on the way,
 * and failures come back as error results and are not cached.
 */
#include "gui/resources.h"

#include "gui/utils/resource_cache.h"
#include "gui/utils/svg_loader.h"
#include "utils/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif
#include <climits>
#include <unistd.h>

namespace gui::utils::resource_cache {

ResourceCache& RESOURCE_CACHE()
{
    static ResourceCache cache;
    return cache;
}

} // namespace gui::utils::resource_cache

namespace gui::resources {

using ::utils::output::print_line;
using ::utils::output::quoted;
using gui::utils::resource_cache::RESOURCE_CACHE;

std::optional<QString> executable_path()
{
#if defined(Q_OS_MACOS)
    uint32_t size = 0;
    // With a size of 0 this call fails but writes the length it needs, terminating zero included,
    // into size, so the second call gets a buffer that is large enough.
    _NSGetExecutablePath(nullptr, &size);
    QByteArray buf(qsizetype(size), '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0)
        return std::nullopt;
    return QFile::decodeName(buf.constData());
#else
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so n carries the length into the QByteArray below. Both 0
    // and -1 count as not found.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buf, n));
#endif
}

QString resolve_resource_path_for(const std::optional<QString>& executable, const QString& relative)
{
    // Never the current folder: where nothing is found, the place the install puts them.
    QString base = QStringLiteral(ATTENTIVORE_RESOURCES_INSTALLED);
    if (executable) {
        const qsizetype slash = executable->lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // For "/opt/bin/prog" the last slash is at 8 and dir is "/opt/bin". For "/prog" it is
            // at 0, where left(0) would be empty, so dir is "/" and sep stays empty: "/resources",
            // not "//resources".
            const QString dir = slash == 0 ? QStringLiteral("/") : executable->left(slash);
            const QString sep = dir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
            const QString bundle = dir + sep + QStringLiteral("../Resources");
            const QString beside = dir + sep + QStringLiteral("resources");
            // Installed: the program in bin/, its resources in share/attentivore/.
            const QString installed = QDir::cleanPath(dir + sep + QStringLiteral(ATTENTIVORE_RESOURCES_FROM_BIN));
            // The first directory that exists wins; the later ones are not tried even when it
            // lacks the wanted file.
            if (QFileInfo::exists(bundle))
                base = bundle;
            else if (QFileInfo::exists(beside))
                base = beside;
            else if (QFileInfo::exists(installed))
                base = installed;
        }
    }
    return base + QLatin1Char('/') + relative;
}

namespace {
QString& base_for_tests()
{
    static QString base;
    return base;
}
} // namespace

void set_resource_base_for_tests(const QString& base) { base_for_tests() = base; }

QString resolve_resource_path(const QString& relative)
{
    if (!base_for_tests().isEmpty())
        return base_for_tests() + QLatin1Char('/') + relative;
    return resolve_resource_path_for(executable_path(), relative);
}

messages::ImageResult load_logo()
{
    const QString name = QStringLiteral("logo.png");
    if (std::optional<QByteArray> cached = RESOURCE_CACHE().get(name))
        return messages::ImageResult::ok(ui::ImageHandle::from_bytes(*cached));
    const QString path = resolve_resource_path(QStringLiteral("images/logo.png"));
    print_line(QStringLiteral("Resolved logo path: ") + quoted(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages::ImageResult::err(QStringLiteral("Failed to read image file: ") + file.errorString());
    QByteArray bytes = file.readAll();
    // Stored before bytes is moved into the handle below, since the cache would otherwise be given
    // a moved-from array.
    RESOURCE_CACHE().insert(name, bytes);
    return messages::ImageResult::ok(ui::ImageHandle::from_bytes(std::move(bytes)));
}

messages::msg::IconLoaded load_svg_icon(const QString& path, std::size_t index)
{
    using messages::ImageResult;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The bare file name is the cache key: "images/a/b.svg" gives "b.svg", so icons in different
    // folders need different names. Without a slash lastIndexOf gives -1 and mid(0) keeps the
    // whole path.
    const QString name = path.mid(slash + 1);
    print_line(QStringLiteral("Attempting to load icon: ") + name + QStringLiteral(" from path: ") + path);

    if (std::optional<QByteArray> cached = RESOURCE_CACHE().get(name)) {
        print_line(QStringLiteral("Found icon in cache: ") + name);
        return { index, ImageResult::ok(ui::ImageHandle::from_bytes(*cached)) };
    }

    // Only paths that begin with one of these two prefixes are looked up among the resources; any
    // other is opened as given.
    const bool resource = path.startsWith(QLatin1StringView("images/")) || path.startsWith(QLatin1StringView("fonts/"));
    const QString resolved = resource ? resolve_resource_path(path) : path;
    print_line(QStringLiteral("Resolved path: ") + quoted(resolved));

    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString err = file.errorString();
        print_line(QStringLiteral("Failed to read SVG icon file: ") + quoted(resolved) + QStringLiteral(" - Error: ") + err);
        // The index goes back unchanged with errors as with images, so the receiver can tell which
        // icon the result belongs to.
        return { index, ImageResult::err(QStringLiteral("Failed to read SVG icon file: ") + err) };
    }
    const QByteArray svg = file.readAll();
    print_line(QStringLiteral("Read SVG file from disk: %1 (%2 bytes)").arg(name).arg(svg.size()));

    auto png = gui::utils::svg_loader::convert_svg_to_png(svg);
    if (!png) {
        print_line(QStringLiteral("Failed to convert SVG to PNG: ") + name + QStringLiteral(" - Error: ") + png.error());
        return { index, ImageResult::err(QStringLiteral("Failed to convert SVG to PNG: ") + png.error()) };
    }
    print_line(QStringLiteral("Successfully converted SVG to PNG: %1 (%2 bytes)").arg(name).arg(png->size()));
    // What is cached is the PNG, not the SVG, so a hit above skips the conversion as well as the
    // read.
    RESOURCE_CACHE().insert(name, *png);
    return { index, ImageResult::ok(ui::ImageHandle::from_bytes(std::move(*png))) };
}

} // namespace gui::resources
