#pragma once

// System notifications (nudges and session summaries). On macOS they go through the system's
// notification centre once the student allows them, else through the menu-bar item Attentivore
// shows (Qt's status item posts them); elsewhere through the desktop's notification service:
// linux/notify.cpp, macos/notify.cpp and macos/notify_centre.mm.

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

// Whether the menu-bar item's icon is a template image (one colour, following the menu bar's
// light or dark look) rather than coloured.
bool status_item_monochrome();

// Starts, off the GUI thread, what making the menu-bar item would otherwise wait for there: on
// Linux the session bus connection, over which Qt asks whether a tray is there (which can mean
// starting a bus first). Called once the application object exists; nothing to do on macOS.
void prepare_status_item();

// Whether the item's tooltip is read as markup (a Linux tray renders rich text; the menu bar
// shows plain text), so that outside text in it must be escaped.
bool status_item_markup();

// Whether a click on the item opens its menu (macOS): the click, which Qt also reports as a
// trigger, is then no call to open the window.
bool status_item_click_opens_menu();
// Whether the application becoming active (a click on its Dock icon, opening it again from the
// Finder) is how the student asks for its window (macOS); elsewhere it is not a request.
bool activation_shows_window();

// Sends a notification through the system's service (org.freedesktop.Notifications on the
// session bus); false when there is none to send it to. Does not wait for an answer. The body is
// plain text: it is escaped for the services that read markup in it.
bool send_notification(const QString& summary, const QString& body);

} // namespace platform

namespace platform::notifications {

// A notification centre that needs the student's leave (macOS's UNUserNotificationCenter).
class Centre {
public:
    virtual ~Centre() = default;
    // Why it cannot be used at all (macOS gives it only to a bundle with an identifier); empty
    // when it can.
    virtual QString unavailable() = 0;
    // Asks for leave to show alerts, without sound; the system prompts only the first time.
    // `done` runs once, on any thread, with the answer and, on a failure, its words.
    virtual void request(std::function<void(bool allowed, const QString& error)> done) = 0;
    // Posts one; `failed` runs on any thread if the system refused it (turned off since).
    virtual void post(const QString& summary, const QString& body, std::function<void(const QString& error)> failed) = 0;
};

// This system's centre; none where notifications need no leave (the desktop's service).
std::shared_ptr<Centre> system_centre();

// Where notifications go: the centre, asked for leave the first time one is due (not at start);
// until it answers the latest few wait. When it can't be used, refuses, or refuses a post later,
// they go to `fallback` from then on, and `fell_back` is told why, once. What was seen is
// recorded as the Notifications permission. Used on the main thread; the centre's answers are
// brought there.
class Router {
public:
    using Send = std::function<void(const QString& summary, const QString& body)>;
    Router(std::shared_ptr<Centre> centre, Send fallback, std::function<void(const QString& why)> fell_back);
    void send(const QString& summary, const QString& body);

    enum class Route { NotAsked, Asking, Centre, Fallback };
    Route route() const { return m_shared->route; }
    // How many wait for the answer at most: older ones are dropped (a nudge soon goes stale).
    static constexpr std::size_t WAITING_LIMIT = 3;

private:
    struct Shared {
        Route route = Route::NotAsked;
        std::deque<std::pair<QString, QString>> waiting;
        std::shared_ptr<Centre> centre;
        Send fallback;
        std::function<void(const QString&)> fell_back;
    };
    static void fall_back(const std::shared_ptr<Shared>& shared, const QString& why);
    static void post(const std::shared_ptr<Shared>& shared, const QString& summary, const QString& body);
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace platform::notifications
