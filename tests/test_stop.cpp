/*
 * Exercises cooperative stopping across threads: a source hands out tokens, callbacks and
 * condition-variable waits react to a stop made through them, and a thread wrapper stops and joins
 * its body at the end of its scope. Each slot keeps its state in locals, so the tests do not
 * depend on one another. Thread bodies capture those locals by reference, which holds only because
 * each thread is joined before they go.
 */
#include "utils/stop.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace utils;

class TestStop : public QObject {
    Q_OBJECT
private slots:
    void callbacks_run_once_on_the_stopping_thread()
    {
        StopSource source;
        int runs = 0;
        std::thread::id ran_on;
        StopCallback cb(source.get_token(), [&] {
            ++runs;
            ran_on = std::this_thread::get_id();
        });
        std::thread t([&] {
            QVERIFY(source.request_stop());
            QVERIFY(!source.request_stop());
        });
        // Read before join(), which leaves the thread object with the id of no thread.
        const auto stopper = t.get_id();
        t.join();
        // Plain variables are enough here, since join() orders the worker's writes before these
        // reads.
        QCOMPARE(runs, 1);
        QVERIFY(ran_on == stopper);

        // Registered after the stop: runs at once, here.
        bool late = false;
        StopCallback after(source.get_token(), [&] { late = true; });
        QVERIFY(late);
    }

    void removed_callback_never_runs_and_default_token_never_stops()
    {
        StopSource source;
        bool ran = false;
        { StopCallback cb(source.get_token(), [&] { ran = true; }); }
        // The registration ended with its inner scope, so this stop has no callback to call but
        // still marks the source as stopped.
        source.request_stop();
        QVERIFY(!ran);
        QVERIFY(source.get_token().stop_requested());
        StopToken none;
        QVERIFY(!none.stop_possible());
        QVERIFY(!none.stop_requested());
    }

    // A registration removed while its callback runs on another thread waits for it to finish,
    // so the callback never touches what the remover frees next.
    void removal_waits_for_a_running_callback()
    {
        StopSource source;
        std::atomic<bool> entered = false;
        std::atomic<bool> finished = false;
        auto cb = std::make_unique<StopCallback>(source.get_token(), [&] {
            entered = true;
            // Holds the callback open so that the removal begins while it runs; a removal that
            // returned early would find finished still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
        std::thread stopper([&] { source.request_stop(); });
        // Removing before the callback has begun could cancel it altogether, and finished would
        // then stay false.
        while (!entered) { }
        cb.reset();
        QVERIFY(finished);
        stopper.join();
    }

    // Many waiters on condition variables, stopped from another thread: every one wakes, and a
    // predicate that holds wins over the stop.
    void concurrent_waits_all_wake()
    {
        // Repeated because the stop may land before a waiter takes the lock, between its predicate
        // check and its sleep, or during the sleep. A wake lost by an untimed waiter would leave
        // join() hanging.
        for (int round = 0; round < 50; ++round) {
            StopSource source;
            std::mutex mutex;
            std::condition_variable cv;
            bool ready = false;
            std::atomic<int> woke = 0;
            std::vector<std::thread> waiters;
            for (int i = 0; i < 8; ++i)
                waiters.emplace_back([&, i] {
                    std::unique_lock lock(mutex);
                    // Odd i waits without a limit and even i with a deadline, four of each. ready
                    // stays false, so a false result comes from the stop, well ahead of the five
                    // minutes.
                    const bool got = i % 2 ? wait(cv, lock, source.get_token(), [&] { return ready; })
                                           : wait_until(cv, lock, source.get_token(),
                                                        std::chrono::steady_clock::now() + std::chrono::minutes(5),
                                                        [&] { return ready; });
                    if (!got)
                        ++woke;
                });
            source.request_stop();
            for (auto& w : waiters)
                w.join();
            QCOMPARE(woke.load(), 8);
        }

        StopSource source;
        std::mutex mutex;
        std::condition_variable cv;
        std::unique_lock lock(mutex);
        // Stopping before the wait makes both conditions hold at once, so a true result shows that
        // the predicate decides.
        source.request_stop();
        QVERIFY(wait(cv, lock, source.get_token(), [] { return true; }));
    }

    void joining_thread_stops_and_joins_its_body()
    {
        std::atomic<bool> saw_stop = false;
        {
            JoiningThread t([&](StopToken stop) {
                std::mutex m;
                std::condition_variable cv;
                std::unique_lock lock(m);
                // The predicate never holds, so the body can end only through the stop made when t
                // leaves its scope.
                wait(cv, lock, stop, [] { return false; });
                saw_stop = stop.stop_requested();
            });
            QVERIFY(t.joinable());
        }
        QVERIFY(saw_stop);

        int value = 0;
        {
            // A body that takes no StopToken gets just its arguments; value can be read after the
            // block because the thread has been joined by then.
            JoiningThread t([&](int v) { value = v; }, 42);
        }
        QCOMPARE(value, 42);
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated meta-object code has to
// be included after it.
QTEST_GUILESS_MAIN(TestStop)
#include "test_stop.moc"
