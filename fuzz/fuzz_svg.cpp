// SVG icons converted to PNG, as the dashboard loads them.
#include "gui/utils/svg_loader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray svg(reinterpret_cast<const char*>(data), qsizetype(size));
    auto png = gui::utils::svg_loader::convert_svg_to_png(svg);
    if (png && !png->startsWith("\x89PNG"))
        __builtin_trap();
    return 0;
}
