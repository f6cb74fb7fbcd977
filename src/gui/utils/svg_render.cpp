// The SVG renderer: a module of its own, loaded the first time an icon is converted, so that
// starting the program does not load the SVG library and everything it pulls in.
//
// GLib names a member `signals`, which Qt defines as a keyword macro: GLib comes first.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include "gui/utils/svg_loader.h"

#include <cmath>
#include <memory>

namespace gui::utils::svg_loader {

namespace {

// Cairo's image surfaces stop at 32767 pixels a side; beyond a quarter of a gigapixel the
// buffer alone would take a gigabyte, which no icon needs.
constexpr double MAX_SIDE = 32767;
constexpr double MAX_PIXELS = 256.0 * 1024 * 1024;

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Rounds to nearest, halves away from zero; negative sizes count as 0.
double side(double v) { return 2 * std::max(1.0, std::round(std::max(0.0, v))); }

} // namespace

namespace {
std::expected<QByteArray, QString> render(const QByteArray& svg)
{
    // 1. Lossy UTF-8 decoding, then 2. the five recolouring replacements, in order.
    QString text = QString::fromUtf8(svg);
    static const char* const shapes[] = { "<polygon", "<path", "<circle", "<rect", "<ellipse" };
    for (const char* shape : shapes)
        text.replace(QLatin1StringView(shape), QLatin1StringView(shape) + QStringLiteral(" fill=\"white\" stroke=\"white\""));
    const QByteArray bytes = text.toUtf8();

    // 3. Parse.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.constData()), gsize(bytes.size()), &error),
        g_object_unref);
    if (!handle) {
        const QString message = error ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("unknown error");
        if (error)
            g_error_free(error);
        return std::unexpected(QStringLiteral("SVG parsing error: ") + message);
    }
    rsvg_handle_set_dpi(handle.get(), 96);

    // 4. The document's own size: width and height in pixels, else the viewBox, else 100 × 100.
    double w = 100, h = 100;
    gdouble pw = 0, ph = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pw, &ph)) {
        w = pw;
        h = ph;
    } else {
        gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_w, &lw, &has_h, &lh, &has_vb, &vb);
        if (has_vb) {
            w = vb.width;
            h = vb.height;
        }
    }
    const double width = side(w), height = side(h);

    // 5. The pixel buffer.
    if (!std::isfinite(width) || !std::isfinite(height) || width > MAX_SIDE || height > MAX_SIDE
        || width * height > MAX_PIXELS)
        return std::unexpected(QStringLiteral("Failed to create pixmap"));
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height)), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::unexpected(QStringLiteral("Failed to create pixmap"));

    // 6. Render at twice the size, no translation.
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        cairo_scale(cr.get(), 2, 2);
        const RsvgRectangle viewport { 0, 0, w, h };
        GError* render_error = nullptr;
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &render_error)) {
            if (render_error)
                g_error_free(render_error);
        }
    }
    cairo_surface_flush(surface.get());

    // 7. PNG.
    QByteArray png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append_png, &png);
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(QStringLiteral("PNG encoding error: ") + QString::fromUtf8(cairo_status_to_string(status)));
    return png;
}

} // namespace

} // namespace gui::utils::svg_loader

// The module's one entry: the PNG into `png`, else the error text into `error`.
extern "C" Q_DECL_EXPORT bool attentivore_svg_to_png(const QByteArray* svg, QByteArray* png, QString* error)
{
    auto result = gui::utils::svg_loader::render(*svg);
    if (!result) {
        *error = std::move(result.error());
        return false;
    }
    *png = std::move(*result);
    return true;
}
