#pragma once

// Whether anybody is at the computer: the time since the last keyboard or mouse input, the screen
// lock and the system's sleep, each read without a process or a permission. Each system's own:
// linux/presence.cpp (X11's screen-saver extension and logind) and macos/presence.mm; the rule
// that turns a reading into away or present is shared (presence.cpp).

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform::presence {

struct Reading {
    std::optional<std::chrono::seconds> idle; // since the last input; none: no source for it
    bool locked = false;
    bool asleep = false;       // going to sleep, or asleep
    bool switched_out = false; // this session is not the one at the console: another user is
    bool idle_estimated = false; // `idle` is the last one read plus the time since (see below)
};

// Made, read and ended on one thread (the monitor's); each system keeps what it is told of
// (sleep, the lock) current on a thread of its own.
class Source {
public:
    virtual ~Source() = default;
    virtual Reading read() = 0;
    // Whether some program keeps the display awake for playback (a video, a lecture): watching
    // is presence. Asked only when input has been missing for the threshold.
    virtual bool playback() = 0;
    // The sources in use, in words for the student (e.g. "input idle time (X11)"); empty: none.
    virtual QStringList in_use() const = 0;
    // The idle time cannot reach what matters for `for_a_while` (the threshold is that far
    // off): a source that pays for each look (a round trip to the X server) may give the time
    // it read last plus the time since, which is never less than the truth and below the
    // threshold all the same. Input meanwhile only makes the truth smaller.
    virtual void idle_unneeded_for(std::chrono::milliseconds for_a_while) { (void)for_a_while; }
};

// This system's sources; a missing one (no X server, no logind) is simply left out.
std::unique_ptr<Source> system_source();

// Why the student is away ("screen locked", "asleep", "another user is at the computer", "no input
// for 5 min"), or nothing when
// they are there. `threshold` 0 turns the input rule off. `playback` is asked only when input
// has been missing for the threshold.
std::optional<QString> away_reason(const Reading& reading, std::chrono::seconds threshold, const std::function<bool()>& playback);
// Whether the only sign of absence is missing input (no lock, sleep or other user): with a
// reason from away_reason, the input rule is why.
bool only_input_missing(const Reading& reading);

// A threshold in words: "5 min", "90 s".
QString threshold_text(std::chrono::seconds threshold);

// The sources the monitor found, for the Settings view (any thread); none before monitoring
// first ran.
void remember_in_use(const QStringList& sources);
std::optional<QStringList> in_use_now();

} // namespace platform::presence
