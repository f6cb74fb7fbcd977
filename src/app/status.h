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
    // How the verdict was reached, and the page's key (see page_key.h) when a page was read.
    history::Reason reason = history::Reason::Unlisted;
    QString page;

    Status() = default;
    // A bare verdict.
    Status(bool is_distracted, QString about = {}, bool is_site = false)
        : distracted(is_distracted), subject(std::move(about)), site(is_site)
    {
    }
    static Status nobody_there()
    {
        Status s;
        s.away = true;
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
