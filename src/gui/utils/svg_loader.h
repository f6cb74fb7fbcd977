#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace gui::utils::svg_loader {

// Recolours an SVG icon white and rasterises it at twice its own size as PNG. The program's own
// icons were rendered when it was built (render_icons.cpp): their PNG is taken from the resources.
std::expected<QByteArray, QString> convert_svg_to_png(const QByteArray& svg);

} // namespace gui::utils::svg_loader
