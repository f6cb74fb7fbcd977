// The service's answer: its status in words, the body read as the AI check's JSON answer, and
// when a refusal says to ask again.

#include "utils/ai.h"

#include "utils/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

namespace utils::ai {

using utils::output::print_line;

QString reason_phrase(int status)
{
    switch (status) {
    case 100: return QStringLiteral("Continue");
    case 101: return QStringLiteral("Switching Protocols");
    case 102: return QStringLiteral("Processing");
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 202: return QStringLiteral("Accepted");
    case 203: return QStringLiteral("Non Authoritative Information");
    case 204: return QStringLiteral("No Content");
    case 205: return QStringLiteral("Reset Content");
    case 206: return QStringLiteral("Partial Content");
    case 300: return QStringLiteral("Multiple Choices");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 304: return QStringLiteral("Not Modified");
    case 307: return QStringLiteral("Temporary Redirect");
    case 308: return QStringLiteral("Permanent Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 402: return QStringLiteral("Payment Required");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 406: return QStringLiteral("Not Acceptable");
    case 407: return QStringLiteral("Proxy Authentication Required");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 410: return QStringLiteral("Gone");
    case 411: return QStringLiteral("Length Required");
    case 412: return QStringLiteral("Precondition Failed");
    case 413: return QStringLiteral("Payload Too Large");
    case 414: return QStringLiteral("URI Too Long");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 416: return QStringLiteral("Range Not Satisfiable");
    case 417: return QStringLiteral("Expectation Failed");
    case 418: return QStringLiteral("I'm a teapot");
    case 421: return QStringLiteral("Misdirected Request");
    case 422: return QStringLiteral("Unprocessable Entity");
    case 423: return QStringLiteral("Locked");
    case 424: return QStringLiteral("Failed Dependency");
    case 426: return QStringLiteral("Upgrade Required");
    case 428: return QStringLiteral("Precondition Required");
    case 429: return QStringLiteral("Too Many Requests");
    case 431: return QStringLiteral("Request Header Fields Too Large");
    case 451: return QStringLiteral("Unavailable For Legal Reasons");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    case 505: return QStringLiteral("HTTP Version Not Supported");
    case 506: return QStringLiteral("Variant Also Negotiates");
    case 507: return QStringLiteral("Insufficient Storage");
    case 508: return QStringLiteral("Loop Detected");
    case 510: return QStringLiteral("Not Extended");
    case 511: return QStringLiteral("Network Authentication Required");
    default: return {};
    }
}

namespace {

// The keys of the top-level object of a JSON text known to be valid, decoded, in order.
QStringList top_level_keys(const QByteArray& json)
{
    QStringList keys;
    int depth = 0;
    bool expect_key = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json[i] != '"'; ++i)
                if (json[i] == '\\')
                    ++i;
            if (depth == 1 && expect_key) {
                const QByteArray token = json.mid(start, i - start + 1);
                keys << QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
                expect_key = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expect_key = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expect_key = true;
        }
    }
    return keys;
}

QString json_error_text(const QJsonParseError& e)
{
    return e.errorString() + QStringLiteral(" at offset ") + QString::number(e.offset);
}

} // namespace

std::expected<SchoolworkCheck, Error> decode_schoolwork_check(const QString& text)
{
    const QByteArray json = text.toUtf8();
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return std::unexpected(Error(QStringLiteral("the model's answer is not valid JSON: ") + json_error_text(parse_error)));
    if (!doc.isObject())
        return std::unexpected(Error(QStringLiteral("the model's answer is not a JSON object")));
    const QStringList keys = top_level_keys(json);
    const qsizetype count = keys.count(QStringLiteral("is_schoolwork"));
    if (count == 0)
        return std::unexpected(Error(QStringLiteral("missing field `is_schoolwork` in the model's answer")));
    if (count > 1)
        return std::unexpected(Error(QStringLiteral("duplicate field `is_schoolwork` in the model's answer")));
    const QJsonValue value = doc.object().value(QStringLiteral("is_schoolwork"));
    if (!value.isBool())
        return std::unexpected(Error(QStringLiteral("invalid type for `is_schoolwork`: expected a boolean")));
    return SchoolworkCheck { value.toBool() };
}

namespace {

QString decode_body(const QByteArray& body, const QByteArray& content_type)
{
    QByteArray charset = "utf-8";
    for (const QByteArray& part : content_type.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

} // namespace

namespace {

// An HTTP date in any of its three forms (RFC 9110, 5.6.7): "Sun, 06 Nov 1994 08:49:37 GMT",
// the obsolete "Sunday, 06-Nov-94 08:49:37 GMT" and asctime's "Sun Nov  6 08:49:37 1994", all in
// UTC. A two-digit year more than 50 years ahead of `now` is one of the century before.
std::optional<QDateTime> http_date(const QString& text, const QDateTime& now)
{
    static const QRegularExpression fixdate(QStringLiteral("^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression rfc850(QStringLiteral("^[A-Za-z]{6,9}, (\\d{2})-([A-Za-z]{3})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression asctime(QStringLiteral("^[A-Za-z]{3} ([A-Za-z]{3}) ([ \\d]\\d) (\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$"));
    static const QStringList months { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                                      QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                                      QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec") };
    QString day, month, year, hour, minute, second;
    if (const auto m = fixdate.match(text); m.hasMatch()) {
        day = m.captured(1), month = m.captured(2), year = m.captured(3);
        hour = m.captured(4), minute = m.captured(5), second = m.captured(6);
    } else if (const auto m = rfc850.match(text); m.hasMatch()) {
        day = m.captured(1), month = m.captured(2), year = m.captured(3);
        hour = m.captured(4), minute = m.captured(5), second = m.captured(6);
    } else if (const auto m = asctime.match(text); m.hasMatch()) {
        month = m.captured(1), day = m.captured(2).trimmed(), year = m.captured(6);
        hour = m.captured(3), minute = m.captured(4), second = m.captured(5);
    } else {
        return std::nullopt;
    }
    int y = year.toInt();
    if (year.size() == 2) {
        y += now.date().year() / 100 * 100;
        if (y > now.date().year() + 50)
            y -= 100;
    }
    const QDate date(y, int(months.indexOf(month)) + 1, day.toInt());
    const QTime time(hour.toInt(), minute.toInt(), second.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

std::optional<std::chrono::seconds> retry_after(const QByteArray& header, const QDateTime& now)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::chrono::seconds wait {};
    bool is_number = false;
    const qint64 seconds = text.toLongLong(&is_number);
    if (is_number) {
        if (seconds < 0)
            return std::nullopt;
        wait = std::chrono::seconds(seconds);
    } else {
        // An HTTP date, else a date as e-mail writes it (with a numeric offset).
        std::optional<QDateTime> at = http_date(QString::fromLatin1(text), now);
        if (!at)
            if (const QDateTime mail = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date); mail.isValid())
                at = mail;
        if (!at)
            return std::nullopt;
        wait = std::chrono::seconds(std::max<qint64>(0, now.secsTo(*at)));
    }
    return std::min(wait, RETRY_AFTER_LIMIT);
}

std::expected<bool, Error> read_reply(int status, const QByteArray& content_type, const QByteArray& body,
                                      const std::optional<QString>& body_error)
{
    if (status < 200 || status > 299) {
        // The body as the service gave it, cut short: an error page can be of any size.
        // The key is taken out before the cut, so that no part of it is left at the cut's edge.
        QString text = redact(decode_body(body, content_type));
        if (body.size() > ERROR_BODY_LIMIT) {
            text.truncate(ERROR_BODY_LIMIT);
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
            text += QStringLiteral("… (cut at %1 bytes)").arg(ERROR_BODY_LIMIT);
        }
        const QString phrase = reason_phrase(status);
        const QString code = phrase.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + phrase;
        return std::unexpected(Error(QStringLiteral("API error (%1): %2").arg(code, text)));
    }
    if (body_error)
        return std::unexpected(Error(QStringLiteral("error reading response body"), { *body_error }));

    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return std::unexpected(Error(QStringLiteral("error decoding response body"), { json_error_text(parse_error) }));

    const QJsonValue choices = doc.object().value(QStringLiteral("choices"));
    const QJsonValue content = choices.toArray().at(0).toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!doc.isObject() || !choices.isArray() || choices.toArray().isEmpty() || !choices.toArray().at(0).isObject()
        || !content.isString())
        return std::unexpected(Error(QStringLiteral("Invalid response format from API")));

    const QString content_text = content.toString();
    print_line(QStringLiteral("Received API response: ") + utils::output::cut(redact(content_text)));
    auto check = decode_schoolwork_check(content_text);
    if (!check) {
        Error wrong = check.error();
        wrong.answered = redact(content_text);
        return std::unexpected(std::move(wrong));
    }
    print_line(QStringLiteral("AI determined is_schoolwork: ") + utils::output::bool_text(check->is_schoolwork));
    return check->is_schoolwork;
}

} // namespace utils::ai
