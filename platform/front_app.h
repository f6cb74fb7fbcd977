#pragma once

// The application in front, read in-process (no process started): from the window system on
// Linux (X11), from NSWorkspace on macOS. Each system's own: linux/front_app_x11.cpp, macos/front_app.mm.

#include <QRect>
#include <QString>
#include <QStringList>

#include <expected>

namespace platform {

// The window in front, where the system tells (X11): what the page reader looks for.
struct FrontWindow {
    quint32 id = 0;  // 0: not known
    qint64 pid = 0;  // the process that owns it; 0: not known
    QString title;   // as the window manager shows it
    QString app;     // the application as the window names it ("Chromium")
    bool operator==(const FrontWindow&) const = default;
};

struct FrontApp {
    QString name;      // the one printed
    QStringList names; // every name it goes by, `name` first, for matching against the lists
    FrontWindow window;

    FrontApp() = default;
    FrontApp(QString n) : name(std::move(n)), names { name } {}
    FrontApp(QString n, QStringList all) : name(std::move(n)), names(std::move(all)) {}
    // Whether one of its names is in `list`.
    template<class List>
    bool in(const List& list) const
    {
        for (const QString& n : names)
            if (list.contains(n))
                return true;
        return false;
    }
};

// Whether this system can read the front application in-process.
bool front_app_in_process();

// Whether an address is one of the browsers' own pages (a new tab, a blank page, settings, an
// extension's page), by its scheme: such a page is the browser's, not one to judge.
bool is_browser_own_page(const QString& url);
// The name a browser gives its new tab's document ("New Tab").
bool is_new_tab_title(const QString& title);

// Whose names the front application goes by here: the built-in lists carry each system's own.
enum class NameSystem { MacOS, Linux };
NameSystem name_system();

// Starts keeping the front application current where the system tells of changes (macOS: on the
// main thread, before the monitor reads). Does nothing elsewhere.
void watch_front_app();

// An application's names as macOS knows them: its executable's file name, its bundle's
// non-localized CFBundleName, its localized name and its bundle's file name without ".app".
// The printed name is the CFBundleName, else the executable's file name: System Events names the
// process, and no single public attribute matches it for every application, but the bundle name
// is stable across languages and versions (Visual Studio Code's executable was "Electron" up to
// 1.109 and is "Code" since; WezTerm's is "wezterm-gui", its bundle name "WezTerm"). Every name
// is matched against the lists, so that the names students see there ("visual studio code")
// match too. Empty names are left out, and each name is kept once.
FrontApp app_names(const QString& executable, const QString& bundle_name, const QString& localized_name, const QString& bundle_path);

// Linux under Wayland: the name of the application whose window says it was activated. Any
// process may say so, under any name: the name it gives is taken only when its own program
// (`program`, the executable's file name, else `comm`, the name the process gives itself) starts
// with it, spaces aside and in any case ("Firefox" is "firefox-esr"); otherwise the process's
// program names it. "Unknown" when there is nothing to go by.
QString activated_app_name(const QString& claimed, const QString& program, const QString& comm);

// The front application ("Unknown" when no window is active); any thread, each thread its own
// connection. The error says why it could not be read.
std::expected<FrontApp, QString> read_front_app();

// Where the front application's window is, in the screens' coordinates (as Qt gives a screen's
// geometry), so that the screen it is on can be captured; none when not known. macOS: the first
// normal window of the front application (its bounds need no permission); X11: the active
// window. Any thread.
std::optional<QRect> front_window_bounds();

} // namespace platform
