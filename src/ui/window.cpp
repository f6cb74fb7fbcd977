#include "ui/window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <bit>
#include <cmath>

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

HostWindow::HostWindow(const WindowSettings& settings) : m_settings(settings)
{
    // A font registered later (the theme's faces arrive during loading) changes what a family
    // measures, so earlier measurements are dropped and the tree is laid out again. Queued: the
    // code that registers a face may still map a family to it right after registering.
    if (qGuiApp)
        QObject::connect(
            qGuiApp, &QGuiApplication::fontDatabaseChanged, this,
            [this] {
                m_measurer.clear();
                relayout();
                repaint_all();
            },
            Qt::QueuedConnection);
    resize(settings.size);
    if (!settings.decorations)
        setFlag(Qt::FramelessWindowHint, true);
    if (!settings.resizable) {
        setMinimumSize(settings.size);
        setMaximumSize(settings.size);
    }
}

void HostWindow::set_tree(Element tree)
{
    std::vector<QRectF> changed;
    if (same_layout(m_tree, tree)) {
        // Same rectangles and ids: only looks can differ.
        changed = damage(m_tree, m_layout, tree, m_layout, m_states);
        m_tree = std::move(tree);
    } else {
        Node next = layout(tree, Limits { QSizeF(width(), height()) }, m_measurer);
        ++m_layouts;
        changed = damage(m_tree, m_layout, tree, next, m_states);
        m_tree = std::move(tree);
        m_layout = std::move(next);
        m_states = prune(m_tree, m_layout, std::move(m_states), &changed);
    }
    // The pointer may now be over a different widget.
    if (m_states.pointer.x() >= 0) {
        Routed r = route(Event { Event::Type::Move, m_states.pointer, {}, {} }, m_tree, m_layout, std::move(m_states));
        m_states = std::move(r.states);
        changed.insert(changed.end(), r.damage.begin(), r.damage.end());
    }
    repaint_rects(changed);
}

void HostWindow::relayout()
{
    m_layout = layout(m_tree, Limits { QSizeF(width(), height()) }, m_measurer);
    ++m_layouts;
    m_states = prune(m_tree, m_layout, std::move(m_states));
}

void HostWindow::repaint_rects(const std::vector<QRectF>& rects)
{
    for (const QRectF& r : rects) {
        // A pixel around: anti-aliased edges reach into the next pixel.
        const QRect area = r.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), size());
        if (area.isEmpty())
            continue;
        m_pending += area;
        update(area);
    }
}

void HostWindow::repaint_all()
{
    m_pending = QRect(QPoint(0, 0), size());
    update();
}

void HostWindow::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    m_pending = QRegion();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), Qt::white);
    paint(painter, m_tree, m_layout, m_states, m_measurer, RenderSettings { Color::black() });
    if (m_paints == 1 && on_first_frame)
        QMetaObject::invokeMethod(this, [f = std::move(on_first_frame)] { f(); }, Qt::QueuedConnection);
}

void HostWindow::resizeEvent(QResizeEvent*)
{
    relayout();
    repaint_all();
}

void HostWindow::deliver(const Event& event)
{
    Routed r = route(event, m_tree, m_layout, std::move(m_states));
    m_states = std::move(r.states);
    repaint_rects(r.damage);
    if (on_message)
        for (std::any& m : r.messages)
            on_message(std::move(m));
}

void HostWindow::mouseMoveEvent(QMouseEvent* event) { deliver(Event { Event::Type::Move, event->position(), {}, {} }); }

void HostWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        deliver(Event { Event::Type::Press, event->position(), {}, {} });
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        deliver(Event { Event::Type::Release, event->position(), {}, {} });
}

void HostWindow::wheelEvent(QWheelEvent* event)
{
    deliver(Event { Event::Type::Wheel, event->position(), QPointF(event->pixelDelta()), event->angleDelta() });
    event->accept();
}

bool HostWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        deliver(Event { Event::Type::Leave, {}, {}, {} });
    return QRasterWindow::event(event);
}

} // namespace ui
