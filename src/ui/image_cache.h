#pragma once

#include "ui/types.h"

#include <QImage>
#include <QSizeF>

namespace ui::image_cache {

// The decoded image of a handle; decoded once and kept while the handle is in use.
QImage image(const ImageHandle& handle);

// The image's own size, read from its header; an empty or undecodable handle is 0 × 0.
QSizeF natural_size(const ImageHandle& handle);

} // namespace ui::image_cache
