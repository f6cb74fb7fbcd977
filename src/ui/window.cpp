#include "ui/window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

float QtMeasurer::width(const QString& text, const Font& font, float size) const
{
    constexpr size_t max_widths = 4096;
    Key key { text, font.family, qRound(size * 4) };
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

void QtMeasurer::clear()
{
    m_metrics.clear();
    m_widths.clear();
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
                update();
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
    m_tree = std::move(tree);
    relayout();
    // The pointer may now be over a different widget.
    if (m_pointer.x() >= 0)
        m_interaction.hovered = hit_test(m_tree, m_layout, m_pointer);
    update();
}

void HostWindow::relayout()
{
    m_layout = layout(m_tree, Limits { QSizeF(width(), height()) }, m_measurer);
}

void HostWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    paint(painter, m_tree, m_layout, m_interaction, RenderSettings { m_settings.antialiasing, Color::black() });
}

void HostWindow::resizeEvent(QResizeEvent*)
{
    relayout();
    update();
}

const Element* HostWindow::element_at(const std::vector<int>& path) const
{
    const Element* e = &m_tree;
    for (int i : path) {
        if (i < 0 || size_t(i) >= e->children.size())
            return nullptr;
        e = &e->children[size_t(i)];
    }
    return e;
}

void HostWindow::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position();
    auto hovered = hit_test(m_tree, m_layout, m_pointer);
    if (hovered != m_interaction.hovered) {
        m_interaction.hovered = std::move(hovered);
        update();
    }
}

void HostWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pointer = event->position();
    m_interaction.hovered = hit_test(m_tree, m_layout, m_pointer);
    m_interaction.pressed.reset();
    if (m_interaction.hovered) {
        const Element* e = element_at(*m_interaction.hovered);
        if (e && (e->kind == Kind::Toggler || e->has_message()))
            m_interaction.pressed = m_interaction.hovered;
    }
    update();
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pointer = event->position();
    m_interaction.hovered = hit_test(m_tree, m_layout, m_pointer);
    const auto pressed = std::exchange(m_interaction.pressed, std::nullopt);
    update();
    // A press counts when it is released over the same widget, whatever was rebuilt between.
    if (!pressed || m_interaction.hovered != pressed)
        return;
    const Element* e = element_at(*pressed);
    if (!e || !on_message)
        return;
    if (e->kind == Kind::Button && e->has_message())
        on_message(e->message);
    else if (e->kind == Kind::Toggler && e->on_toggle)
        on_message(e->on_toggle(!e->is_on));
}

bool HostWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        m_pointer = { -1, -1 };
        m_interaction.hovered.reset();
        update();
    }
    return QRasterWindow::event(event);
}

} // namespace ui
