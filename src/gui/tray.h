#pragma once

// The status item in the menu bar (macOS) or the tray (Linux): an icon that shows the state at a
// glance (inactive, focused, distracted, away), a tooltip with what it is about and the session's
// focus share, and a menu to open the window, switch monitoring and quit.

#include "gui/app.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;

namespace gui::tray {

enum class State { Inactive, Focused, Distracted, Away };
State state_of(const app::AttentivoreGUI& gui);
// "Attentivore: focused — obsidian — 83.2% focused", "Attentivore: monitoring is off"; with the
// time left of a session or break after it.
QString tooltip(const app::AttentivoreGUI& gui, const QDateTime& now);
// The planned session's or break's time left in words ("Session: 12m 5s left", "Break: 4m 0s
// left", "Session waiting: 20m 0s left"); empty without one.
QString time_left(const app::AttentivoreGUI& gui, const QDateTime& now);
// Whether activating the item opens the window: a click or a double click, except where a click
// opens the item's menu (macOS, where the menu's "Open Attentivore" does it).
bool opens_window(QSystemTrayIcon::ActivationReason reason, bool click_opens_menu);
// The state's icon: on macOS a template image (one colour, the state told by the shape: a ring
// when off, a filled disc when focused, a disc struck through when distracted, a dotted ring when
// away), elsewhere the same shapes in the theme's colours.
QIcon icon(State state);

class StatusItem final : public QObject {
public:
    explicit StatusItem(ui::Runtime<app::AttentivoreGUI>& runtime);
    ~StatusItem() override;

    // Follows the model (after every update).
    void refresh();
    State state() const { return m_state; }
    QString tooltip_text() const;
    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* item() const { return m_item.get(); }

private:
    ui::Runtime<app::AttentivoreGUI>& m_runtime;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_item;
    QString m_tooltip; // as plain text
    QAction* m_monitoring = nullptr;
    // The session's part of the menu: its time left (not clickable), and what starts or ends it.
    QAction* m_time_left = nullptr;
    QAction* m_start = nullptr;
    QAction* m_end_session = nullptr;
    QAction* m_end_break = nullptr;
    State m_state = State::Inactive;
    bool m_first = true;
};

// The status item of this run, beside the window (ui::run's companion); the window is then
// hidden rather than closed when the student asked to keep running and a tray is there.
std::shared_ptr<void> make(ui::Runtime<app::AttentivoreGUI>& runtime);

// The status item of this run, if there is one (main thread).
StatusItem* current();

} // namespace gui::tray
