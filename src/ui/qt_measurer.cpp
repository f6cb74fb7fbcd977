#include "ui/qt_measurer.h"

#include <bit>

namespace ui {

float QtMeasurer::width(const QString& text, const Font& font, float size) const
{
    constexpr size_t max_widths = 4096;
    Key key { text, font.family, qRound(size * 4), 0 };
    if (auto known = m_widths.find(key); known != m_widths.end())
        return known->second;
    const auto metrics_key = std::make_pair(font.family, key.quarter_pixels);
    auto it = m_metrics.find(metrics_key);
    if (it == m_metrics.end())
        it = m_metrics.emplace(metrics_key, QFontMetricsF(qfont(font, size))).first;
    const float w = float(it->second.horizontalAdvance(text));
    // A long text is measured once when it is laid out; keeping it would only hold its copy.
    if (text.size() > 1024)
        return w;
    if (m_widths.size() >= max_widths)
        m_widths.clear();
    m_widths.emplace(std::move(key), w);
    return w;
}

std::vector<TextLine> QtMeasurer::lines(const QString& text, const Font& font, float size, float max_width) const
{
    constexpr size_t max_lines = 2048;
    // Keyed by the exact width, so a kept answer is the one a fresh measurement would give.
    Key key { text, font.family, qRound(size * 4), std::bit_cast<int>(max_width) };
    if (auto known = m_lines.find(key); known != m_lines.end())
        return known->second;
    auto out = TextMeasurer::lines(text, font, size, max_width);
    if (m_lines.size() >= max_lines)
        m_lines.clear();
    m_lines.emplace(std::move(key), out);
    return out;
}

void QtMeasurer::clear()
{
    m_metrics.clear();
    m_widths.clear();
    m_lines.clear();
}

} // namespace ui
