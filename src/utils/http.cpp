/*
 * Hands each request to a network module whose entry is looked up by name.
 */
#include "utils/http.h"

#include "utils/module.h"

namespace utils::http {

namespace {

using Send = void (*)(const Post*, Answer*);

} // namespace

Answer post(const Post& request)
{
    // Looked up once: a failure is kept too, so later calls don't retry.
    static const auto send = utils::module::entry(ATTENTIVORE_HTTP_MODULE_NAME, ATTENTIVORE_HTTP_MODULE_BUILT, "attentivore_http_post");
    Answer answer;
    if (!send) {
        answer.outcome = Answer::Outcome::Unavailable;
        answer.error = QStringLiteral("the network module could not be loaded: ") + send.error();
        return answer;
    }
    // Send must match the exported function's signature, since the cast hides a mismatch.
    reinterpret_cast<Send>(*send)(&request, &answer);
    return answer;
}

} // namespace utils::http
