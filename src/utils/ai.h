#pragma once

// The AI check: the request (ai.cpp), the service's answer (ai_reply.cpp), and the service and
// its key as the settings give them (ai_service.cpp).

#include "utils/error.h"
#include "utils/stop.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

namespace utils::ai {

inline const QString AI_MODEL = QStringLiteral("meta-llama/llama-4-scout-17b-16e-instruct");
inline const QString CHAT_COMPLETIONS_PATH = QStringLiteral("/openai/v1/chat/completions");
inline const QString SCHOOLWORK_PROMPT = QStringLiteral(
    "Could this image be related to school, academics, or learning in any way? This includes not only direct "
    "schoolwork but also anything that could plausibly assist with studying, researching, organizing, "
    "collaborating, or even general productivity. If there is any reasonable way to connect it to school, assume "
    "it is school-related. E.g. browser home or system pages is schoolwork. Return a JSON object with field "
    "'is_schoolwork' (boolean).");

// How long one request may take in all before it is abandoned.
inline constexpr std::chrono::milliseconds REQUEST_TIME_LIMIT { 60'000 };

// The largest answer read from the service, and the most of an error body shown or printed.
inline constexpr qint64 REPLY_SIZE_LIMIT = 1024 * 1024;
inline constexpr qsizetype ERROR_BODY_LIMIT = 2048;

// The model's answer.
struct SchoolworkCheck {
    bool is_schoolwork = false;
};

// Asks the language-model service whether the JPEG at `path` shows schoolwork.
// A stop requested while the request is under way ends the wait at once with an error.
std::expected<bool, Error> query_ai_for_schoolwork(const QString& path,
                                                   std::chrono::milliseconds time_limit = REQUEST_TIME_LIMIT,
                                                   const StopToken& stop = {});

// What a finished reply says: the verdict, or the error the check reports. `body_error` is the
// transport's complaint about reading the body, if any.
// When a service that refused for its rate limit (429) may be asked again: its Retry-After header,
// in seconds or as a date, at most RETRY_AFTER_LIMIT; nothing when it says nothing usable.
inline constexpr std::chrono::seconds RETRY_AFTER_LIMIT { 3600 };
std::optional<std::chrono::seconds> retry_after(const QByteArray& header, const QDateTime& now);

std::expected<bool, Error> read_reply(int status, const QByteArray& content_type, const QByteArray& body,
                                      const std::optional<QString>& body_error = std::nullopt);

// The compact request body for the given JPEG bytes (keys in ascending order at every level).
// With a study goal, the prompt gets one more sentence that gives it as quoted data; without
// one the body is exactly the original.
QByteArray build_request_body(const QByteArray& jpeg, const QString& goal = {}, const QString& model = AI_MODEL);

// The sentence that tells the judge the student's goal: the goal with control characters
// removed, white space collapsed, double quotes made single and the length capped, in quotes;
// empty for a blank goal.
inline constexpr qsizetype GOAL_MAX_LENGTH = 200;
QString goal_sentence(const QString& goal);

// Decodes the model's answer text; anything but one JSON object with one boolean
// "is_schoolwork" member (other members allowed) is an error.
std::expected<SchoolworkCheck, Error> decode_schoolwork_check(const QString& text);

// The standard reason phrase of an HTTP status code ("Unauthorized" for 401), empty if unknown.
QString reason_phrase(int status);

// The key sent to the service at `base`: GROQ_API_KEY when set (even when empty), else
// ATTENTIVORE_LLM_API_KEY (both go to whatever address is set), else the key stored in the
// keychain for this service. None for a loopback service without a key of its own: it is sent
// no Authorization header. A key with anything but printable ASCII without spaces is refused,
// naming where it came from.
std::expected<std::optional<QString>, Error> api_key(const QString& base);
// Whether api_key's error is that there is no key at all (rather than one that can't be sent).
bool no_key(const Error& e);
// What keeps a check from being sent (no service address, one that can't be used, no key), the
// student told once where the address or key is missing; none when it can be sent. Asked before
// anything is captured: nothing is captured that could not be sent.
std::optional<Error> setup_problem();
// Whether a key can be sent in a header: printable ASCII without spaces only (a line break would
// start a header of its own).
bool sendable_key(const QString& key);

// Whether a service address names this computer (localhost or a loopback address).
bool is_loopback_address(const QString& base);

// The service address, checked: https, or plain http for a loopback host.
std::expected<QString, Error> service_base_url();
// The checks behind them, for values not yet saved.
std::expected<QString, Error> check_base_url(const QString& base);
bool check_path(const QString& path);

// The model asked (the setting, else AI_MODEL) and the request path (the setting, else
// CHAT_COMPLETIONS_PATH; checked: it starts with a slash and holds no spaces).
QString service_model();
std::expected<QString, Error> service_path();

// The text with every key this run could send replaced by "[key]": for showing a service's
// words, which might quote what it was sent.
QString redact(QString text);

// Sends one small request (a tiny blank picture) to the configured service and gives its
// verdict or its error: the Settings view's "Test".
std::expected<bool, Error> test_service(std::chrono::milliseconds time_limit = std::chrono::milliseconds(20'000),
                                        const StopToken& stop = {});

} // namespace utils::ai
