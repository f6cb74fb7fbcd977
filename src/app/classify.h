#pragma once

// The monitor's decisions, apart from the loop: what the lists say of the application in front
// and its page, and the grace period a distraction waits out before it counts.

#include "config/settings_file.h"
#include "history/store.h"
#include "utils/system.h"

#include <QString>

#include <chrono>
#include <optional>

namespace app::monitor {

// Which rule decided a verdict.
enum class Rule {
    NoPage,           // a browser whose page could not be read: a failed check
    BrowserOwn,       // the browser's own page (a new tab, settings): focus, never asked about
    YourDistraction,  // a page, site or application the student says always distracts
    YourStudy,        // a page, site or application the student counts as study
    NeverScreenshot,  // a site never to capture: counted as a distraction
    PrivateFile,      // a local file, never captured while local files are private: focus
    Educational,      // the built-in list of educational sites
    AskAi,            // a page no list knows: the AI decides
    BuiltInFocus,     // a built-in focus application
    Unlisted,         // an application on no list
};

struct Classified {
    bool distracted = true;
    history::Reason reason = history::Reason::Unlisted;
    QString host; // the page's host, or a local file's folder; empty without a page, or for an address with neither
    QString page; // the page's key, when a page was read
    Rule rule = Rule::Unlisted;
};

// The name a browser among the application's names is asked by; empty when it is no browser.
QString browser_name(const utils::system::FrontApp& app);

// Whether the application is one of the built-in focus applications (Linux has a few of its own).
bool built_in_focus(const utils::system::FrontApp& app);

// The host of a URL, the empty text where it has none; nothing when the text is no URL.
std::optional<QString> url_host(const QString& text);

// The verdict of the application in front and, for a browser (`browser` its name), the page at
// `url` (none: it could not be read), by the student's lists first, then the built-in ones. A
// page no list knows is left to the AI (`Rule::AskAi`), distracted until it answers; a local
// file no list knows too, unless local files are private (`private_files`).
Classified classify(const utils::system::FrontApp& app, const QString& browser, const std::optional<QString>& url,
                    const config::settings_file::Values& lists, bool private_files = true);

// The grace period: a distraction counts once it has lasted `period` (at once when it is 0).
// `since` is when the distraction under way began: set when one begins, cleared by any focused
// verdict.
struct Grace {
    bool waiting = false;          // distracted, but not for long enough to count
    std::chrono::seconds left { 0 }; // while waiting, whole seconds to go (rounded up)
};
Grace grace(bool distracted, std::optional<std::chrono::steady_clock::time_point>& since, std::chrono::steady_clock::time_point now,
            std::chrono::seconds period);

} // namespace app::monitor
