/*
 * Sizes an image from the natural size the cache gives for its handle and paints its pixels
 * centred in the box. The element's own lengths settle the box, so its shape can differ from the
 * image's.
 */
#include "ui/widgets/image.h"

#include "ui/image_cache.h"
#include "ui/layout.h"
#include "ui/renderer.h"

namespace ui::widgets {

Node layout(const Image& i, const Element& e, QSizeF max, const LayoutContext&)
{
    Node n;
    const QSizeF natural = image_cache::natural_size(i.handle);
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), float(natural.width())),
                    resolve(e.height(), float(max.height()), float(natural.height())));
    return n;
}

void paint(const Image& i, const Node&, PaintContext& ctx)
{
    const QImage img = image_cache::image(i.handle);
    if (img.isNull() || ctx.rect.isEmpty())
        return;
    // A 400x200 image in a 100x100 box becomes 100x50, leaving 25 free above and below.
    const QSizeF target = img.size().scaled(ctx.rect.size().toSize(), Qt::KeepAspectRatio);
    const QRectF box(ctx.rect.center() - QPointF(target.width() / 2, target.height() / 2), target);
    ctx.painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    ctx.painter.drawImage(box, img);
}

// Same handle, same natural size and pixels.
bool same_layout(const Image& a, const Image& b) { return a.handle == b.handle; }

} // namespace ui::widgets
