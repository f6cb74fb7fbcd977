#include "utils/event_wait.h"

#include <QThread>
#include <QTimer>

namespace utils {

WaitOutcome wait_for_events(const std::function<void(QEventLoop&)>& arm, const std::function<bool()>& done,
                            std::chrono::milliseconds limit, const StopToken& stop)
{
    if (done())
        return WaitOutcome::Done;
    if (stop.stop_requested())
        return WaitOutcome::Stopped;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    arm(loop);
    // A stop comes from another thread: the quit is posted to the loop's own thread. The
    // registration goes before the loop does, so nothing is posted to a destroyed loop.
    const StopCallback on_stop(stop, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    timer.start(limit);
    while (!done() && timer.isActive() && !stop.stop_requested())
        loop.exec();
    if (done())
        return WaitOutcome::Done;
    return stop.stop_requested() ? WaitOutcome::Stopped : WaitOutcome::TimedOut;
}

void ensure_event_dispatcher()
{
    if (!QThread::currentThread()->eventDispatcher())
        QEventLoop make_one; // made by the constructor
}

bool sleep_with_events(std::chrono::milliseconds duration, const StopToken& stop)
{
    return wait_for_events([](QEventLoop&) {}, [] { return false; }, duration, stop) != WaitOutcome::Stopped;
}

} // namespace utils
