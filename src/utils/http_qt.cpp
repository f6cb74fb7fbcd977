// The network module: one POST through Qt Network, served by a local event loop on the calling
// thread. Loaded by utils::http::post with the first request.

#include "utils/event_wait.h"
#include "utils/http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

extern "C" Q_DECL_EXPORT void attentivore_http_post(const utils::http::Post* post, utils::http::Answer* answer)
{
    using Outcome = utils::http::Answer::Outcome;
    QNetworkAccessManager client; // a new client, and so new connections, for every request
    QNetworkRequest request(post->url);
    for (const auto& [name, value] : post->headers)
        request.setRawHeader(name, value);
    request.setHeader(QNetworkRequest::ContentTypeHeader, post->content_type);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply> reply(client.post(request, post->body));
    QNetworkReply* r = reply.get();
    // The answer is taken from the reply as it comes, and the reply holds at most one buffer:
    // Qt stops reading from the connection while it is full. An answer larger than the limit is
    // abandoned as soon as it says so or sends that much, from the signal itself, so that no
    // more than the limit and one buffer is ever held, however late this thread gets to run.
    constexpr qint64 read_buffer = 64 * 1024;
    // Set once the request has started: Qt hands the size to the thread that reads the
    // connection only when it changes while that thread's side of the request exists, which the
    // start (queued by post) makes. Queued after it, it gets there before the answer can.
    r->setReadBufferSize(read_buffer);
    QMetaObject::invokeMethod(r, [r] { r->setReadBufferSize(read_buffer); }, Qt::QueuedConnection);
    QByteArray body;
    bool too_large = false;
    const qint64 limit = post->size_limit;
    const auto take = [r, &body, &too_large, limit] {
        if (too_large)
            return;
        body += r->read(limit + 1 - body.size());
        if (body.size() > limit)
            too_large = true;
    };
    // The low-speed limit: checked every window once the answer has begun.
    bool too_slow = false;
    qint64 received = 0, received_before = 0;
    QTimer slow;
    slow.setInterval(post->low_speed_window);
    const qint64 low_speed_bytes = post->low_speed_bytes;
    const utils::WaitOutcome waited = utils::wait_for_events(
        [r, &too_large, limit, &take, &slow, &too_slow, &received, &received_before, low_speed_bytes](QEventLoop& loop) {
            QObject::connect(r, &QNetworkReply::metaDataChanged, &loop, [&slow] {
                if (!slow.isActive())
                    slow.start();
            }, Qt::DirectConnection);
            QObject::connect(&slow, &QTimer::timeout, &loop, [r, &loop, &too_slow, &received, &received_before, low_speed_bytes] {
                if (received - received_before < low_speed_bytes) {
                    too_slow = true;
                    r->abort();
                    loop.quit();
                }
                received_before = received;
            });
            QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::DirectConnection);
            QObject::connect(
                r, &QNetworkReply::readyRead, &loop,
                [r, &too_large, &loop, &take] {
                    take();
                    if (too_large) {
                        r->abort();
                        loop.quit();
                    }
                },
                Qt::DirectConnection);
            QObject::connect(
                r, &QNetworkReply::downloadProgress, &loop,
                [r, &too_large, &loop, limit, &received](qint64 got, qint64 total) {
                    received = got;
                    if (total > limit) {
                        too_large = true;
                        r->abort();
                        loop.quit();
                    }
                },
                Qt::DirectConnection);
        },
        [r, &too_large, &too_slow] { return r->isFinished() || too_large || too_slow; }, post->time_limit, post->stop);
    slow.stop();
    if (waited != utils::WaitOutcome::Done || too_large || too_slow) {
        reply->abort();
        answer->outcome = waited == utils::WaitOutcome::Stopped ? Outcome::Stopped
            : waited == utils::WaitOutcome::TimedOut            ? Outcome::TimedOut
            : too_slow                                          ? Outcome::TooSlow
                                                                : Outcome::TooLarge;
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        answer->outcome = Outcome::NoStatus;
        answer->error = reply->errorString();
        return;
    }
    answer->outcome = Outcome::Answered;
    answer->status = status.toInt();
    answer->content_type = reply->rawHeader("Content-Type");
    answer->retry_after = reply->rawHeader("Retry-After");
    take();
    if (too_large) {
        answer->outcome = Outcome::TooLarge;
        return;
    }
    answer->body = std::move(body);
    if (reply->error() != QNetworkReply::NoError)
        answer->body_error = reply->errorString();
}
