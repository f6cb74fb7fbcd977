// The window's keyboard shortcuts. Qt names the Command key Control on a Mac, so Ctrl+, is
// Cmd+, there.

#include "gui/app.h"

#include "ui/window.h"

#include <QGuiApplication>

namespace gui::app {

using namespace messages::msg;

std::optional<Message> AttentivoreGUI::shortcut(const QKeyCombination& key) const
{
    const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && key.key() == Qt::Key_Escape) {
        // Escape steps back: out of the question about unsaved changes (editing on), out of
        // Settings (asking first when something was changed), or closes the session form.
        if (settings_open)
            return settings.leaving ? Message(LeaveSettings { LeaveChoice::KeepEditing }) : Message(ShowSettings { false });
        if (active_tab == Tab::Overview && session_form.open)
            return Message(ShowSessionForm { false });
        return std::nullopt;
    }
    if (mods != Qt::ControlModifier || !initialized)
        return std::nullopt;
    switch (key.key()) {
    case Qt::Key_Comma: return Message(ShowSettings { !settings_open });
    case Qt::Key_W: return Message(CloseWindow {});
    case Qt::Key_Q: return Message(Quit {});
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
        // The tabs are under Settings while it is open: leave it first.
        if (settings_open)
            return std::nullopt;
        return Message(ChangeTab { key.key() == Qt::Key_1 ? Tab::Overview : key.key() == Qt::Key_2 ? Tab::Inspect : Tab::Notifications });
    default: return std::nullopt;
    }
}

Command AttentivoreGUI::on(CloseWindow)
{
    // As the window manager's close does: hidden while the status item is there, else the end.
    if (ui::HostWindow* w = ui::host_window())
        QMetaObject::invokeMethod(w, [w] { w->close(); }, Qt::QueuedConnection);
    return Command::none();
}

Command AttentivoreGUI::on(Quit)
{
    QMetaObject::invokeMethod(qApp, [] { QGuiApplication::quit(); }, Qt::QueuedConnection);
    return Command::none();
}

} // namespace gui::app
