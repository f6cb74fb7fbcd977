/*
 * Checks a broadcast channel in which values sent go to all receivers subscribed at that moment,
 * each reading at its own pace from a buffer of fixed capacity. A receiver that falls behind gets
 * a count of what it lost, then goes on with the oldest value still held. The lifetime of the ends
 * matters: sending fails without a receiver, and receivers see Closed once the last sender is
 * gone. For that reason the tests drop ends at exact points, by moving them into a local of an
 * inner block.
 */
#include "app/channel.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace app::channel;

class TestChannel : public QObject {
    Q_OBJECT
private slots:
    void every_receiver_sees_values_sent_after_it_subscribed()
    {
        auto [tx, rx1] = make_channel<int>(16);
        QVERIFY(tx.send(1));
        // Subscribing between the two sends fixes where rx2 starts: it gets 2 and then Empty,
        // while rx1 gets both values.
        auto rx2 = tx.subscribe();
        QVERIFY(tx.send(2));
        QCOMPARE(*rx1.try_recv(), 1);
        QCOMPARE(*rx1.try_recv(), 2);
        QCOMPARE(*rx2.try_recv(), 2);
        QCOMPARE(rx2.try_recv().error().kind, RecvError::Kind::Empty);
    }

    void send_without_receiver_fails()
    {
        auto [tx, rx] = make_channel<int>(16);
        { auto gone = std::move(rx); }
        QVERIFY(!tx.send(1));
        // A later receiver does not see the dropped value.
        auto late = tx.subscribe();
        QCOMPARE(late.try_recv().error().kind, RecvError::Kind::Empty);
    }

    void lagging_receiver_is_told_how_many_it_lost()
    {
        auto [tx, rx] = make_channel<int>(16);
        for (int i = 0; i < 20; ++i)
            tx.send(i);
        // Twenty values in sixteen places push out 0 to 3. The first read reports those 4 instead
        // of a value, and the next ones deliver 4 to 19 without a gap.
        auto r = rx.try_recv();
        QCOMPARE(r.error().kind, RecvError::Kind::Lagged);
        QCOMPARE(r.error().missed, 4u);
        for (int i = 4; i < 20; ++i)
            QCOMPARE(*rx.try_recv(), i);
    }

    void closed_when_last_sender_is_gone_after_draining()
    {
        auto [tx, rx] = make_channel<int>(16);
        {
            // A copy counts as a sender of its own. Both tx2 and the moved tx end with this block,
            // so no sender is left when the reads begin.
            auto tx2 = tx;
            tx2.send(7);
            auto dropped = std::move(tx);
        }
        // The buffered 7 is still delivered; Closed comes only after the buffer is empty.
        QCOMPARE(*rx.recv(), 7);
        QCOMPARE(rx.recv().error().kind, RecvError::Kind::Closed);
    }

    void blocking_receive_is_cancelled_by_stop_token()
    {
        // tx stays alive and sends nothing, so neither a value nor Closed can end the wait. The
        // pause before the stop gives recv() time to block first.
        auto [tx, rx] = make_channel<int>(16);
        utils::StopSource stop;
        std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); stop.request_stop(); });
        QCOMPARE(rx.recv(stop.get_token()).error().kind, RecvError::Kind::Cancelled);
        t.join();
    }

    // The last two ends dropped on two threads at once: whichever goes last frees the shared
    // state, never while the other still holds its lock (a sanitizer build sees the difference).
    void last_ends_dropped_on_two_threads()
    {
        // The outcome depends on timing, so the race is repeated; both threads spin on go to start
        // as close together as possible.
        for (int i = 0; i < 500; ++i) {
            auto [tx, rx] = make_channel<int>(CAPACITY);
            std::atomic<bool> go = false;
            // The lambda owns the sender and is mutable so that it can be moved out again, which
            // puts the drop inside the thread's body.
            std::thread a([&go, tx = std::move(tx)]() mutable {
                while (!go) { }
                // The result is ignored because the receiver may already be gone, and then the
                // send rightly fails.
                tx.send(1);
                auto gone = std::move(tx);
            });
            std::thread b([&go, rx = std::move(rx)]() mutable {
                while (!go) { }
                (void)rx.try_recv();
                auto gone = std::move(rx);
            });
            go = true;
            a.join();
            b.join();
        }
    }

    void notifier_wakes_on_send_and_close()
    {
        auto [tx, rx] = make_channel<int>(16);
        auto n = std::make_shared<Notifier>();
        rx.attach(n);
        // The generation is read before the send. wait_until() returns once it differs from this
        // value, so a wake that comes before the wait begins is not lost.
        const auto seen = n->generation();
        tx.send(1);
        QVERIFY(n->wait_until(seen, std::chrono::steady_clock::now() + std::chrono::seconds(5)));
        // Read anew, since against the old value the wait would return at once because of the send
        // and prove nothing about closing.
        const auto seen2 = n->generation();
        { auto gone = std::move(tx); }
        QVERIFY(n->wait_until(seen2, std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    }

    // Several senders and receivers at once: each receiver sees each sender's values in order,
    // nothing twice, and every loss is counted exactly.
    void concurrent_senders_and_receivers()
    {
        constexpr int senders = 4, per_sender = 5000, receivers = 3;
        auto [tx, rx0] = make_channel<std::pair<int, int>>(16);
        std::vector<Receiver<std::pair<int, int>>> rxs;
        rxs.push_back(std::move(rx0));
        // All receivers subscribe before a producer starts, so each has to account for the full
        // 20000 values.
        for (int i = 1; i < receivers; ++i)
            rxs.push_back(tx.subscribe());

        std::vector<std::thread> threads;
        // Each thread writes to its own element and the sums are read after the joins, so these
        // need no lock; order_ok is shared and therefore atomic.
        std::vector<std::uint64_t> received(receivers, 0), lost(receivers, 0);
        std::atomic<bool> order_ok { true };
        for (int r = 0; r < receivers; ++r) {
            threads.emplace_back([&, r] {
                // Starts at -1 so that value 0 from a sender counts as progress.
                std::vector<int> last(senders, -1);
                for (;;) {
                    auto v = rxs[size_t(r)].recv();
                    if (!v) {
                        if (v.error().kind == RecvError::Kind::Closed)
                            return;
                        // recv() blocks and has no stop token here, so an error other than Closed
                        // is a lag, and reading goes on after it.
                        lost[size_t(r)] += v.error().missed;
                        continue;
                    }
                    auto [s, i] = *v;
                    // Gaps are allowed, since values may be lost, but going back or standing still
                    // is not: after 3, a 9 is fine, and a second 9 or a 5 fails.
                    if (i <= last[size_t(s)])
                        order_ok = false;
                    last[size_t(s)] = i;
                    ++received[size_t(r)];
                }
            });
        }
        std::vector<std::thread> producers;
        for (int s = 0; s < senders; ++s) {
            producers.emplace_back([s, sender = tx] {
                for (int i = 0; i < per_sender; ++i)
                    sender.send({ s, i });
            });
        }
        // The order matters: producers finish and give up their copies, then the test's own tx is
        // dropped, and then the receivers are joined. With tx still alive they would not see
        // Closed and the join would hang.
        for (auto& p : producers)
            p.join();
        { auto gone = std::move(tx); }
        for (auto& t : threads)
            t.join();
        QVERIFY(order_ok);
        for (int r = 0; r < receivers; ++r)
            QCOMPARE(received[size_t(r)] + lost[size_t(r)], std::uint64_t(senders * per_sender));
    }
};

QTEST_GUILESS_MAIN(TestChannel)
#include "test_channel.moc"
