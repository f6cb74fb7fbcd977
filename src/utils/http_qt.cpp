// The network module: one POST through Qt Network, served by a local event loop on the calling
// thread. Loaded by utils::http::post with the first request.

#include "utils/event_wait.h"
#include "utils/http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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
    const QNetworkReply* r = reply.get();
    // An answer larger than the limit is abandoned as soon as it says so or sends that much.
    bool too_large = false;
    const qint64 limit = post->size_limit;
    const utils::WaitOutcome waited = utils::wait_for_events(
        [r, &too_large, limit](QEventLoop& loop) {
            QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QObject::connect(r, &QNetworkReply::downloadProgress, &loop, [&too_large, &loop, limit](qint64 received, qint64 total) {
                if (received > limit || total > limit) {
                    too_large = true;
                    loop.quit();
                }
            });
        },
        [r, &too_large] { return r->isFinished() || too_large; }, post->time_limit, post->stop);
    if (waited != utils::WaitOutcome::Done || too_large) {
        reply->abort();
        answer->outcome = waited == utils::WaitOutcome::Stopped ? Outcome::Stopped
            : waited == utils::WaitOutcome::TimedOut            ? Outcome::TimedOut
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
    answer->body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        answer->body_error = reply->errorString();
}
