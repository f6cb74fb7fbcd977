#pragma once

#include <QString>

namespace app {

// What a monitor cycle concluded, and about what: the page's host when one was read, else the
// front application's name; or that nobody is there (away: neither focused nor distracted).
struct Status {
    bool distracted = false;
    QString subject;
    bool site = false;
    bool away = false;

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
    bool operator==(const Status&) const = default;
};

} // namespace app
