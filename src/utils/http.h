#pragma once

// One HTTPS POST from a thread without an event loop of its own (the monitor thread), bounded by
// a time limit, a stop request and a size limit on the answer. The network library is loaded
// with the first request (a module of ours), not when the program starts.

#include "utils/stop.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace utils::http {

struct Post {
    QUrl url;
    QByteArray content_type;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // further raw headers
    QByteArray body;
    qint64 size_limit = 0; // an answer that says or sends more is abandoned
    std::chrono::milliseconds time_limit { 10'000 };
    // Once the answer has begun, one that brings less than `low_speed_bytes` in any
    // `low_speed_window` is abandoned (as curl's --speed-limit does): a trickle ends in seconds,
    // not at the time limit. The wait for the answer to begin (a model thinking) is not counted.
    qint64 low_speed_bytes = 1024;
    std::chrono::milliseconds low_speed_window { 10'000 };
    StopToken stop;
};

struct Answer {
    enum class Outcome {
        Answered,    // a status came (with its body, and the error that cut the body short if any)
        NoStatus,    // no HTTP answer at all: `error` says why
        TooLarge,    // the answer is larger than the size limit
        TooSlow,     // the answer came slower than the low-speed limit
        TimedOut,    // nothing within the time limit
        Stopped,     // the stop request ended the wait
        Unavailable, // the network module could not be loaded: `error` says why
    };
    Outcome outcome = Outcome::NoStatus;
    int status = 0;
    QByteArray content_type;
    QByteArray retry_after; // the Retry-After header, as sent
    QByteArray body;
    std::optional<QString> body_error;
    QString error;
};

// Sends the request and waits for its answer. No redirect is followed.
Answer post(const Post& request);

} // namespace utils::http
