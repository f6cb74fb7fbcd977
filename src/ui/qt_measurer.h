#pragma once

#include "ui/layout.h"
#include "ui/renderer.h"

#include <QFontMetricsF>
#include <QString>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

// Measures text with Qt's font metrics. The window rebuilds its tree after every update with
// mostly the same texts, so widths and line breaks are kept by text, font, size (and width).
class QtMeasurer final : public TextMeasurer {
public:
    float width(const QString& text, const Font& font, float size) const override;
    std::vector<TextLine> lines(const QString& text, const Font& font, float size, float max_width) const override;

    // Forgets what was measured (the fonts behind the families may have changed).
    void clear();

private:
    struct Key {
        QString text;
        QString family;
        int quarter_pixels;
        int width_bits; // lines only: the exact width
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.text, k.family, k.quarter_pixels, k.width_bits); }
    };
    mutable std::map<std::pair<QString, int>, QFontMetricsF> m_metrics;
    mutable std::unordered_map<Key, float, KeyHash> m_widths;
    mutable std::unordered_map<Key, std::vector<TextLine>, KeyHash> m_lines;
};

} // namespace ui
