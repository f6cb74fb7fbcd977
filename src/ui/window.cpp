#include "ui/window.h"

#include "ui/damage.h"
#include "ui/keys.h"
#include "ui/tree_walk.h"

#include <QAccessible>
#include <QCloseEvent>

#include "platform/secure_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>
#include <cmath>

namespace ui {

HostWindow::HostWindow(const WindowSettings& settings) : m_settings(settings)
{
    install_accessibility();
    // A font registered later (the theme's faces arrive during loading) changes what a family
    // measures, so earlier measurements are dropped and the tree is laid out again at the next
    // frame. Queued: the code that registers a face may still map a family to it right after
    // registering.
    if (qGuiApp)
        QObject::connect(
            qGuiApp, &QGuiApplication::fontDatabaseChanged, this,
            [this] {
                m_measurer.clear();
                m_relayout = true;
                requestUpdate();
            },
            Qt::QueuedConnection);
    // Never taller or wider than the screen leaves room for, with the frame the window manager adds
    // (a screen of 1024 × 768 has less than 768 pixels below its title bar).
    QSize size = settings.size;
    if (QScreen* shown_on = settings.resizable && qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        shown_on && QGuiApplication::platformName() != QLatin1String("offscreen") && QGuiApplication::platformName() != QLatin1String("minimal"))
        size = fit_to_screen(size, shown_on->availableGeometry().size());
    resize(size);
    if (!settings.decorations)
        setFlag(Qt::FramelessWindowHint, true);
    if (!settings.resizable) {
        setMinimumSize(settings.size);
        setMaximumSize(settings.size);
    }
}

HostWindow* host_window()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* host = dynamic_cast<HostWindow*>(w))
            return host;
    return nullptr;
}

void HostWindow::bring_to_front()
{
    if (windowState() & Qt::WindowMinimized)
        showNormal();
    else
        show();
    raise();
    requestActivate();
}

QSize fit_to_screen(QSize wanted, QSize room)
{
    if (room.isEmpty())
        return wanted;
    return wanted.boundedTo(QSize(room.width(), std::max(room.height() - FRAME_ALLOWANCE, room.height() / 2)));
}

HostWindow::~HostWindow()
{
    if (m_secure_entry)
        platform::set_secure_keyboard_entry(false);
    m_access.reset();
}

AccessBridge& HostWindow::access()
{
    if (!m_access)
        m_access = std::make_unique<AccessBridge>(*this);
    return *m_access;
}

QAccessibleInterface* HostWindow::accessibleRoot() const { return QAccessible::queryAccessibleInterface(const_cast<HostWindow*>(this)); }

void HostWindow::press(Id id)
{
    settle();
    const Located at = locate(m_tree, m_layout, m_states, id);
    if (!at.element)
        return;
    if (at.element->kind() == Kind::TextInput) {
        give_focus(id);
        return;
    }
    if (std::optional<std::any> m = activation(*at.element); m && on_message)
        on_message(std::move(*m));
}

void HostWindow::give_focus(Id id)
{
    settle();
    Routed r = focus_on(m_tree, m_layout, std::move(m_states), id);
    m_states = std::move(r.states);
    repaint_rects(r.damage);
    follow_secure_entry();
    tell_readers();
}

void HostWindow::follow_secure_entry()
{
    bool secret = false;
    if (m_states.focused && isActive()) {
        const Located at = focused_field(m_tree, m_layout, m_states);
        const auto* input = at.element ? at.element->as<widgets::TextInput>() : nullptr;
        secret = input && input->secure;
    }
    if (secret != m_secure_entry) {
        m_secure_entry = secret;
        platform::set_secure_keyboard_entry(secret);
    }
}

void HostWindow::set_tree(Element tree)
{
    // Laid out when the next frame is drawn or the tree is next asked about: messages that come
    // in a burst (loading results, a channel's backlog) cost one layout, and a window nobody
    // sees costs none.
    m_next = std::move(tree);
    // Shown, it settles once the burst is handled, in the same wake: only what changed then asks
    // for a frame (a frame asked for first would ask again for the damage it found, and wake the
    // program twice).
    if (!isExposed()) {
        requestUpdate();
        return;
    }
    if (std::exchange(m_settle_posted, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        m_settle_posted = false;
        settle();
    }, Qt::QueuedConnection);
}

void HostWindow::settle()
{
    if (!m_next && !m_relayout)
        return;
    // After a change of size or fonts anything may move or look different.
    const bool relayout = std::exchange(m_relayout, false);
    const Limits limits { QSizeF(width(), height()) };
    std::vector<QRectF> changed;
    // Where the keyboard was, to find it a neighbour should its widget go.
    const std::optional<Id> had_focus = m_states.focused;
    const std::vector<Id> order_before = had_focus ? focus_order(m_takers, had_focus) : std::vector<Id> {};
    if (m_next) {
        Element tree = std::move(*m_next);
        m_next.reset();
        if (!relayout && same_layout(m_tree, tree)) {
            // Same rectangles and ids: only looks can differ.
            changed = damage(m_tree, m_layout, tree, m_layout, m_states);
            m_tree = std::move(tree);
        } else {
            Node next = layout(tree, limits, m_measurer);
            ++m_layouts;
            changed = damage(m_tree, m_layout, tree, next, m_states);
            m_tree = std::move(tree);
            m_layout = std::move(next);
            m_states = prune(m_tree, m_layout, std::move(m_states), &changed);
        }
    } else {
        m_layout = layout(m_tree, limits, m_measurer);
        ++m_layouts;
        m_states = prune(m_tree, m_layout, std::move(m_states));
    }
    std::vector<Focusable> now = focusables(m_tree, m_layout);
    // A control that asks for the keyboard when it appears gets it, scrolled into view.
    bool autofocused = false;
    for (const Focusable& f : now) {
        if (!f.autofocus || std::any_of(m_takers.begin(), m_takers.end(), [&](const Focusable& b) { return b.id == f.id; }))
            continue;
        const bool ring = m_states.focus_visible;
        Routed r = focus_on(m_tree, m_layout, std::move(m_states), f.id);
        m_states = std::move(r.states);
        m_states.focus_visible = ring;
        changed.insert(changed.end(), r.damage.begin(), r.damage.end());
        autofocused = true;
        break;
    }
    if (had_focus && !autofocused) {
        if (std::none_of(now.begin(), now.end(), [&](const Focusable& f) { return f.id == *had_focus; })) {
            m_states.focused = neighbour_focus(order_before, *had_focus, now);
            m_states.focus_visible = m_states.focus_visible && m_states.focused;
            tree::add(changed, ring_area(m_tree, m_layout, m_states));
        }
    }
    m_takers = std::move(now);
    if (relayout)
        repaint_all();
    // The pointer may now be over a different widget.
    if (m_states.pointer.x() >= 0) {
        Routed r = route(Event { Event::Type::Move, m_states.pointer, {}, {} }, m_tree, m_layout, std::move(m_states));
        m_states = std::move(r.states);
        changed.insert(changed.end(), r.damage.begin(), r.damage.end());
    }
    repaint_rects(changed);
    follow_secure_entry();
    tell_readers();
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
    // Exposures and frames have settled already; this catches a paint that came another way.
    settle();
    ++m_paints;
    m_pending = QRegion();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), Qt::white);
    paint(painter, m_tree, m_layout, m_states, m_measurer, render_settings());
    if (m_paints == 1 && on_first_frame)
        QMetaObject::invokeMethod(this, [f = std::move(on_first_frame)] { f(); }, Qt::QueuedConnection);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (hide_on_close && hide_on_close()) {
        event->ignore();
        hide();
        return;
    }
    QRasterWindow::closeEvent(event);
}

void HostWindow::showEvent(QShowEvent*)
{
    // Laid out before the window is mapped, so the first exposure only paints.
    settle();
}

void HostWindow::resizeEvent(QResizeEvent*)
{
    m_relayout = true;
    settle();
}

bool HostWindow::deliver(const Event& event)
{
    settle();
    // The field that has the keyboard, and its caret: the input method hears of changes to them.
    const auto field_state = [this] {
        const auto it = m_states.focused ? m_states.widgets.find(*m_states.focused) : m_states.widgets.end();
        return it == m_states.widgets.end() ? WidgetState {} : it->second;
    };
    const std::optional<Id> focused_before = m_states.focused;
    const WidgetState caret_before = field_state();
    Routed r = route(event, m_tree, m_layout, std::move(m_states), &m_measurer);
    m_states = std::move(r.states);
    repaint_rects(r.damage);
    if (r.copied)
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(*r.copied);
    if (on_message)
        for (std::any& m : r.messages)
            on_message(std::move(m));
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        if (m_states.focused != focused_before) {
            im->reset();
            im->update(Qt::ImQueryAll);
        } else if (m_states.focused && !(field_state() == caret_before)) {
            im->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImSurroundingText);
        }
    }
    follow_secure_entry();
    // A reader hears of a focus that moved; anything else an event changes (a scroll, the pointer)
    // is read again only when asked.
    if (m_access) {
        if (m_states.focused != focused_before)
            m_access->changed();
        else
            m_access->moved();
    }
    return !r.unhandled;
}

void HostWindow::keyPressEvent(QKeyEvent* event)
{
    settle();
    bool used = false;
    if (const std::optional<KeyInput> k = key_input(event)) {
        Event e { Event::Type::Key };
        e.key = *k;
        used = deliver(e);
    }
    if (!used && on_key)
        used = on_key(*event);
    event->setAccepted(used);
}

void HostWindow::answer_input_method(QInputMethodQueryEvent* query) const
{
    const Located at = focused_field(m_tree, m_layout, m_states);
    const auto* field = at.element ? at.element->as<widgets::TextInput>() : nullptr;
    if (!field || !field->on_input) {
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        return;
    }
    const auto it = m_states.widgets.find(*m_states.focused);
    const WidgetState st = it == m_states.widgets.end() ? WidgetState {} : it->second;
    const Qt::InputMethodQueries queries = query->queries();
    for (int bit = 0; bit < 32; ++bit) {
        const auto q = Qt::InputMethodQuery(1 << bit);
        if (!(queries & q))
            continue;
        switch (q) {
        case Qt::ImEnabled: query->setValue(q, true); break;
        case Qt::ImHints:
            query->setValue(q, int(field->secure ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                                 : Qt::ImhNone));
            break;
        case Qt::ImCursorRectangle:
            query->setValue(q, widgets::caret_rect(*field, st, at.rect.size(), m_measurer).translated(at.rect.topLeft()).toAlignedRect());
            break;
        case Qt::ImFont: query->setValue(q, qfont(field->font, field->size)); break;
        // A secret's text is not told to anyone.
        case Qt::ImSurroundingText: query->setValue(q, field->secure ? QString() : field->value); break;
        case Qt::ImCursorPosition: query->setValue(q, field->secure ? 0 : st.cursor); break;
        case Qt::ImAnchorPosition: query->setValue(q, field->secure ? 0 : st.anchor); break;
        case Qt::ImCurrentSelection:
            query->setValue(q, field->secure ? QString() : field->value.mid(std::min(st.cursor, st.anchor), std::abs(st.cursor - st.anchor)));
            break;
        case Qt::ImMaximumTextLength: query->setValue(q, QVariant()); break;
        default: break;
        }
    }
    query->accept();
}

void HostWindow::mouseMoveEvent(QMouseEvent* event) { deliver(Event { Event::Type::Move, event->position(), {}, {} }); }

void HostWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Event e { Event::Type::Press, event->position() };
        e.extend = event->modifiers() & Qt::ShiftModifier;
        deliver(e);
    }
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        deliver(Event { Event::Type::Release, event->position(), {}, {} });
}

void HostWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        deliver(Event { Event::Type::DoubleClick, event->position() });
}

void HostWindow::wheelEvent(QWheelEvent* event)
{
    deliver(Event { Event::Type::Wheel, event->position(), QPointF(event->pixelDelta()), event->angleDelta() });
    event->accept();
}

bool HostWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // The frame: what changed since the last one is laid out once, and its damage painted.
        // Hidden, the window waits until it is shown again.
        if (isExposed())
            settle();
        break;
    case QEvent::Expose:
    case QEvent::Paint: settle(); break;
    case QEvent::Leave: deliver(Event { Event::Type::Leave }); break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        settle();
        follow_secure_entry();
        break;
    case QEvent::InputMethodQuery:
        settle();
        answer_input_method(static_cast<QInputMethodQueryEvent*>(event));
        return true;
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(event);
        Event e { Event::Type::Compose };
        e.composition.commit = im->commitString();
        e.composition.preedit = im->preeditString();
        e.composition.preedit_cursor = int(im->preeditString().size());
        for (const QInputMethodEvent::Attribute& a : im->attributes())
            if (a.type == QInputMethodEvent::Cursor)
                e.composition.preedit_cursor = a.start;
        e.composition.replace_start = im->replacementStart();
        e.composition.replace_length = im->replacementLength();
        deliver(e);
        event->accept();
        return true;
    }
    default: break;
    }
    return QRasterWindow::event(event);
}

} // namespace ui
