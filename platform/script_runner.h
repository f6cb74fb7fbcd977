#pragma once

// Browsers' scripts run in-process (macOS: the JavaScript OSA component), on a worker thread of
// their own: a browser that never answers holds the worker, never the caller, who stops waiting at
// its time limit or when shutdown is asked for, and whose next run gets a new worker. The engine is
// each system's own (page_engine()); tests give a fake behind the same interface.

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
    };
    Kind kind = Kind::Failed;
    QString text;
};

// Runs scripts; made and used on one thread, its worker's.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Runs `program`, compiled the first time under `key` and kept.
    virtual ScriptOutcome run(const QString& key, const QString& program) = 0;
};

using EngineFactory = std::function<std::unique_ptr<ScriptEngine>()>;

// This system's engine for browsers' scripts; none (an empty factory) where pages are not read
// in-process.
EngineFactory page_engine();

class ScriptRunner {
public:
    explicit ScriptRunner(EngineFactory make);
    ~ScriptRunner(); // a worker still running is left to end on its own
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the script on the worker and waits for it, at most `limit`, and no longer than
    // `stopped` (asked every few milliseconds) says false.
    ScriptOutcome run(const QString& key, const QString& program, std::chrono::milliseconds limit,
                      const std::function<bool()>& stopped);

    // How many workers were started (tests).
    int workers_started() const { return m_started; }

private:
    struct Worker;
    EngineFactory m_make;
    std::shared_ptr<Worker> m_worker;
    int m_started = 0;
};

} // namespace platform
