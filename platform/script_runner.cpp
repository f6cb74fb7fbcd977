#include "script_runner.h"

#include "automation.h"

#include <QRegularExpression>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

bool is_automation_refusal(const QString& error_text)
{
    // The message is in the user's language; the error number is not.
    static const QRegularExpression number(QStringLiteral("(^|[^0-9])-1743([^0-9]|$)"));
    return number.match(error_text).hasMatch();
}

ScriptOutcome::Kind failure_kind(long error_number, const QString& message)
{
    return error_number == automation::NOT_PERMITTED || is_automation_refusal(message) ? ScriptOutcome::Kind::Refused : ScriptOutcome::Kind::Failed;
}

// Shared by the runner and its worker thread; the thread keeps it alive after an abandon.
struct ScriptRunner::Worker {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<PageRequest> request;
    std::optional<ScriptOutcome> outcome;
    bool abandoned = false;
    bool finished = false; // its thread is done with the engine
    std::thread thread;

    void serve(const EngineFactory& make)
    {
        std::unique_ptr<ScriptEngine> engine = make ? make() : nullptr;
        run_jobs(engine.get());
        engine.reset();
        std::lock_guard lock(mutex);
        finished = true;
    }

    void run_jobs(ScriptEngine* engine)
    {
        for (;;) {
            PageRequest job;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [this] { return abandoned || request; });
                if (abandoned)
                    return;
                job = std::move(*request);
                request.reset();
            }
            ScriptOutcome out = engine ? engine->run(job)
                                       : ScriptOutcome { ScriptOutcome::Kind::Unavailable, QStringLiteral("no script engine on this system") };
            {
                std::lock_guard lock(mutex);
                if (abandoned)
                    return;
                outcome = std::move(out);
            }
            cv.notify_all();
        }
    }
};

ScriptRunner::ScriptRunner(EngineFactory make) : m_make(std::move(make)) {}

ScriptRunner::~ScriptRunner()
{
    if (!m_worker)
        return;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->abandoned = true;
    }
    m_worker->cv.notify_all();
    // Idle here: every run waits for its outcome or lets the worker go before returning.
    if (m_worker->thread.joinable())
        m_worker->thread.join();
}

ScriptOutcome ScriptRunner::run(const PageRequest& request, std::chrono::milliseconds limit, const std::function<bool()>& stopped)
{
    using clock = std::chrono::steady_clock;
    // A browser that answers slowly holds one worker, never a pile of them.
    if (m_left) {
        std::lock_guard lock(m_left->mutex);
        if (!m_left->finished)
            return { ScriptOutcome::Kind::TimedOut, QStringLiteral("the last read is still waiting for the browser") };
    }
    m_left.reset();
    if (!m_worker) {
        auto worker = std::make_shared<Worker>();
        worker->thread = std::thread([worker, make = m_make] { worker->serve(make); });
        m_worker = std::move(worker);
        ++m_started;
    }
    Worker& w = *m_worker;
    const auto deadline = clock::now() + limit;
    {
        std::lock_guard lock(w.mutex);
        w.outcome.reset();
        w.request = request;
        w.request->deadline = deadline;
    }
    w.cv.notify_all();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (w.outcome) {
            ScriptOutcome out = std::move(*w.outcome);
            w.outcome.reset();
            return out;
        }
        const bool stop = stopped && stopped();
        if (stop || clock::now() >= deadline) {
            // The call under way may never return: the worker is left to it, and a new one is
            // started once it has finished.
            w.abandoned = true;
            lock.unlock();
            w.cv.notify_all();
            w.thread.detach();
            m_left = std::move(m_worker);
            if (stop)
                return { ScriptOutcome::Kind::Stopped, QStringLiteral("stopped by shutdown") };
            return { ScriptOutcome::Kind::TimedOut,
                     QStringLiteral("no answer within %1 seconds").arg(double(limit.count()) / 1000.0) };
        }
        // Shutdown is noticed within this slice.
        w.cv.wait_until(lock, std::min(deadline, clock::now() + std::chrono::milliseconds(20)));
    }
}

} // namespace platform
