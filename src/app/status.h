#pragma once

#include "history/store.h"

#include <QString>

namespace app {

// What a monitor cycle concluded, and about what: the page's host when one was read, else the
// front application's name; or that nobody is there (away), or that a planned break is under way
// (on_break): neither focused nor distracted.
struct Status {
    bool distracted = false;
    QString subject;
    bool site = false;
    bool away = false;
    bool on_break = false;
    // Away for want of input: nobody was there for this long before already (the threshold's
    // stretch since the last input).
    std::int64_t away_for_secs = 0;
    // How the verdict was reached, and the page's key (see page_key.h) when a page was read.
    history::Reason reason = history::Reason::Unlisted;
    QString page;
    // Attentivore's own window is in front: the dashboard keeps what it judged before as the
    // subject of its corrections.
    bool own_window = false;
    // The browser (as the student knows it) whose page waits for the student's answer to the
    // system's question: the cycle judged nothing, and nothing changes.
    QString waiting_for;

    Status() = default;
    // A bare verdict.
    Status(bool is_distracted, QString about = {}, bool is_site = false)
        : distracted(is_distracted), subject(std::move(about)), site(is_site)
    {
    }
    static Status nobody_there(std::int64_t for_secs = 0)
    {
        Status s;
        s.away = true;
        s.away_for_secs = for_secs;
        return s;
    }
    static Status taking_break()
    {
        Status s;
        s.on_break = true;
        return s;
    }
    bool operator==(const Status&) const = default;
};

} // namespace app
