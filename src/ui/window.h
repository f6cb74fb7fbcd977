#pragma once

#include "ui/accessible.h"
#include "ui/element.h"
#include "ui/events.h"
#include "ui/layout.h"
#include "ui/qt_measurer.h"
#include "ui/renderer.h"
#include "ui/state.h"

#include <QFontMetricsF>
#include <QRasterWindow>

class QInputMethodQueryEvent;
class QKeyEvent;

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

namespace ui {

struct WindowSettings {
    QSize size { 1024, 768 };
    bool resizable = true;
    bool decorations = true;
    // Multisampling of the toolkit's own surface. Our widgets draw their curves anti-aliased
    // whatever this says; the raster window has no multisampled surface to ask for.
    bool antialiasing = false;
    float default_text_size = 16;
    // The ring drawn around what has the keyboard, once the keyboard was used.
    Color focus_ring = RenderSettings {}.focus_ring;
};

class HostWindow;
// The application's host window, when there is one (the first).
HostWindow* host_window();

// The room a window manager's frame takes above a window (its title bar), at most.
inline constexpr int FRAME_ALLOWANCE = 40;
// A window of `wanted` size made to fit the screen's `room` with its frame.
QSize fit_to_screen(QSize wanted, QSize room);

// The window that hosts an application's tree. A rebuilt tree that lays out alike keeps the
// old layout; only what draws differently is repainted. Mouse input is routed by widget id,
// and hover, press, scroll and caret state are kept by id across rebuilds. Keys and the input
// method go to the text input that has the keyboard.
class HostWindow final : public QRasterWindow {
public:
    explicit HostWindow(const WindowSettings& settings);
    ~HostWindow() override;

    // Called with the message a widget emits (type-erased; the runtime knows the type).
    std::function<void(std::any)> on_message;
    // Called once, when the first frame has been painted.
    std::function<void()> on_first_frame;
    // Asked when the window is closed: true hides it instead (the program goes on without it).
    std::function<bool()> hide_on_close;
    // Asked about a key nothing in the tree took (the application's shortcuts): true when it
    // was used.
    std::function<bool(const QKeyEvent&)> on_key;

    // Presses a widget as a click does (a screen reader's action); a field is given the keyboard.
    void press(Id id);
    // Gives the keyboard to a widget that takes it, with its ring.
    void give_focus(Id id);
    // What screen readers are told of the window, made when one first asks.
    AccessBridge& access();
    QAccessibleInterface* accessibleRoot() const override;

    // Takes the application's new tree; it is laid out at the next frame, or as soon as the
    // window is asked about it or given input.
    void set_tree(Element tree);
    // The tree, its layout and the widgets' states as they are now (laying out what is pending).
    const Element& tree() const { return settled().m_tree; }
    const Node& layout_root() const { return settled().m_layout; }
    const States& states() const { return settled().m_states; }
    const TextMeasurer& measurer() const { return m_measurer; }
    // How the window paints its tree (what a screenshot of it is painted with).
    RenderSettings render_settings() const { return RenderSettings { Color::black(), m_settings.focus_ring }; }

    // How many times the tree was laid out and the window painted (for tests and benchmarks).
    int layouts() const { return settled().m_layouts; }
    int paints() const { return m_paints; }
    // The region asked to be repainted since the last paint.
    const QRegion& pending_damage() const { return settled().m_pending; }
    // Shows the window (again, if it was hidden or minimised), raised and given the focus.
    void bring_to_front();
    // Whether it is the window in front: shown, on screen and active, as the window itself says.
    bool in_front() const { return isVisible() && isExposed() && isActive(); }

    // Whether the keyboard is in secure entry (a secret field has it and the window is active).
    bool secure_entry() const { return m_secure_entry; }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;

private:
    // Lays out the pending tree (or the current one again, after a change of size or fonts) and
    // asks for the damage to be repainted.
    void settle();
    // Settling only brings the window up to date with what it was told: still the same window.
    const HostWindow& settled() const
    {
        const_cast<HostWindow*>(this)->settle();
        return *this;
    }
    // Routes an event; false when it was a key nothing took.
    bool deliver(const Event& event);
    // Tells a listening screen reader what changed.
    void tell_readers()
    {
        if (m_access)
            m_access->changed();
    }
    // Answers the input method's questions about the field that has the keyboard.
    void answer_input_method(QInputMethodQueryEvent* query) const;
    void repaint_rects(const std::vector<QRectF>& rects);
    void repaint_all();
    // Secure keyboard entry on while a secret field has the keyboard in the active window, off
    // otherwise.
    void follow_secure_entry();

    WindowSettings m_settings;
    QtMeasurer m_measurer;
    Element m_tree;
    std::optional<Element> m_next; // set but not yet laid out
    bool m_relayout = false;       // the current tree must be laid out again
    bool m_settle_posted = false;  // a settle is queued for what was set
    Node m_layout;
    States m_states;
    QRegion m_pending;
    int m_layouts = 0;
    int m_paints = 0;
    bool m_secure_entry = false;
    std::unique_ptr<AccessBridge> m_access;
    // What takes the keyboard in the tree as it is now (found as it was laid out).
    std::vector<Focusable> m_takers;
};

} // namespace ui
