#pragma once

// Browsers' pages are read in-process (macOS: their scripts, run by the JavaScript OSA component;
// Linux: the front window's accessibility objects), on a worker thread of their own: a browser
// that never answers holds the worker, never the caller, who stops waiting at its time limit or
// when shutdown is asked for, and whose next run gets a new worker. The engine is each system's
// own (page_engine()); tests give a fake behind the same interface.

#include "front_app.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

struct ScriptOutcome {
    enum class Kind {
        Answered,    // `text` is the script's result
        Failed,      // the script failed (`text` says how)
        Refused,     // the application refused the Apple events (-1743)
        Unavailable, // no engine here (`text` says why): the caller goes another way
        TimedOut,    // no answer within the limit; the worker was left to it
        Stopped,     // shutdown was asked for while waiting
        AccessOff,   // the system's way of reading pages is switched off (`text` says what is missing)
        NotOnBus,    // the browser is not reachable that way (started before it was switched on)
    };
    Kind kind = Kind::Failed;
    QString text;
};

// One page read: the browser, by the name its script knows it by; its script (systems that run
// scripts); the window in front (systems that read the window's accessibility objects).
struct PageRequest {
    QString key;
    QString program;
    FrontWindow window;
    // When the caller stops waiting (set by the runner): an engine makes no call after it, so
    // that a browser that answers slowly holds the worker no longer than the caller waits.
    std::chrono::steady_clock::time_point deadline {};
};

// Reads pages; made and used on one thread, its worker's. The answer is the page's address as a
// JSON string ("" for no page), as the browsers' scripts give it.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Runs the request's program, compiled the first time under its key and kept; or reads the
    // page of its window.
    virtual ScriptOutcome run(const PageRequest& request) = 0;
};

using EngineFactory = std::function<std::unique_ptr<ScriptEngine>()>;

// This system's engine for browsers' pages; none (an empty factory) where pages are not read
// in-process.
EngineFactory page_engine();

// How long the caller waits for this system's engine: a script may wait on a busy browser; an
// accessibility read must never hold the monitor past its cycle.
std::chrono::milliseconds page_engine_limit();

// Whether an error text says the user has not allowed Apple events to the target application
// (errAEEventNotPermitted, -1743, whatever the language of the text).
bool is_automation_refusal(const QString& error_text);
// How a script's failure counts: refused when its error number is -1743, or when its message
// says so (a script that rethrows a refusal may be given another number, such as -2700).
ScriptOutcome::Kind failure_kind(long error_number, const QString& message);

// Whether this system's engine reads Firefox's pages (Firefox offers them to accessibility, not
// to Apple events).
bool engine_reads_firefox();

class ScriptRunner {
public:
    explicit ScriptRunner(EngineFactory make);
    ~ScriptRunner(); // a worker still running is left to end on its own
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the script on the worker and waits for it, at most `limit`, and no longer than
    // `stopped` (asked every few milliseconds) says false. A worker left waiting for a browser is
    // let finish: until it has, no other is started and the run times out at once.
    ScriptOutcome run(const PageRequest& request, std::chrono::milliseconds limit, const std::function<bool()>& stopped);

    // How many workers were started (tests).
    int workers_started() const { return m_started; }

private:
    struct Worker;
    EngineFactory m_make;
    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<Worker> m_left; // abandoned while its read went on
    int m_started = 0;
};

} // namespace platform
