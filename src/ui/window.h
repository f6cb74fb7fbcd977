#pragma once

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/renderer.h"

#include <QFontMetricsF>
#include <QRasterWindow>

#include <any>
#include <functional>
#include <map>
#include <unordered_map>

namespace ui {

// Measures text with Qt's font metrics. The window rebuilds its tree after every update with
// mostly the same texts, so widths are kept by text, font and size.
class QtMeasurer final : public TextMeasurer {
public:
    float width(const QString& text, const Font& font, float size) const override;

    // Forgets what was measured (the fonts behind the families may have changed).
    void clear();

private:
    struct Key {
        QString text;
        QString family;
        int quarter_pixels;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.text, k.family, k.quarter_pixels); }
    };
    mutable std::map<std::pair<QString, int>, QFontMetricsF> m_metrics;
    mutable std::unordered_map<Key, float, KeyHash> m_widths;
};

struct WindowSettings {
    QSize size { 1024, 768 };
    bool resizable = true;
    bool decorations = true;
    bool antialiasing = false;
    float default_text_size = 16;
};

// The window that hosts an application's tree: it lays the tree out on every rebuild and
// resize, paints it, and turns mouse input into the messages that buttons and togglers carry.
// Hover and pressed state are kept by widget path, so they survive rebuilds.
class HostWindow final : public QRasterWindow {
public:
    explicit HostWindow(const WindowSettings& settings);

    // Called with the message a widget emits (type-erased; the runtime knows the type).
    std::function<void(std::any)> on_message;

    void set_tree(Element tree);
    const Element& tree() const { return m_tree; }
    const Node& layout_root() const { return m_layout; }
    const Interaction& interaction() const { return m_interaction; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    void relayout();
    const Element* element_at(const std::vector<int>& path) const;

    WindowSettings m_settings;
    QtMeasurer m_measurer;
    Element m_tree;
    Node m_layout;
    Interaction m_interaction;
    QPointF m_pointer { -1, -1 };
};

} // namespace ui
