#pragma once

// Linux: the page of the browser in front, read from its accessibility objects (AT-SPI) on the
// accessibility bus. The engine is page_engine() (script_runner.h); these are its rules and the
// switch that lets browsers publish their pages, kept apart so that they are tested on their own.

#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace platform::atspi {

// A read is repeated, with no new call, while the window and its title stay the same for this
// long (a page that changes its address without its title is caught then).
inline constexpr std::chrono::milliseconds REREAD { 5'000 };

// How much of a document's title a window's title must show when it shows it cut.
inline constexpr qsizetype LONG_ENOUGH_TITLE = 32;

// The longest one call to a browser may take; a page that loads can hold its answers.
inline constexpr int CALL_LIMIT_MS = 300;

// Whether a document read belongs to the window in front: it has an address, and its title starts
// the window's title (a tab that has just changed, or a page still loading, says otherwise), or
// the window shows a long enough part of it cut short. A new tab belongs to a window named after
// it or after the browser alone, with an address or without one yet.
bool belongs_to_window(const QString& url, const QString& document_title, const QString& window_title);

// The document's address among its attributes: Chromium names it "URI", Firefox "DocURL"; the
// first given wins, blanks around it dropped.
QString document_address(const QMap<QString, QString>& attributes);

// What is kept between reads of one engine: the last page accepted for a window.
struct Remembered {
    quint32 window = 0;
    QString title;
    QString url;
    std::chrono::steady_clock::time_point read_at {};
    // The document it was read from, asked again for its address alone while it is current.
    QString service, path;
};

// The page to give without asking the browser, when the window and title are those of the last
// accepted read and it is recent; nothing: ask.
std::optional<QString> still_current(const Remembered& last, quint32 window, const QString& title, std::chrono::steady_clock::time_point now);

// Whether the browsers' accessibility is on (the desktop's switch on the session bus); nothing
// when there is no accessibility bus to ask (`why` says why).
std::optional<bool> accessibility_enabled(QString* why = nullptr);

// The window in front as the accessibility bus last told it, for desktops whose X server names no
// active window (Wayland): the last window that said it was activated, until it says it is no
// longer active ("last activated wins"). Activations are followed from the first call on; a
// window already active then is found by its state. Nothing when no window on the bus is active
// (an application without accessibility is in front) or there is no accessibility bus.
struct Activated {
    QString app;    // the application's name on the bus ("Firefox")
    qint64 pid = 0;
    QString title;  // the window's title now
    quint32 id = 0; // stands for the window
};
std::optional<Activated> last_activated();

// Turns the browsers' accessibility on (it stays on for programs started afterwards, as the
// desktop's own switch does). The error text says why it could not.
std::optional<QString> enable_accessibility();

} // namespace platform::atspi
