// The AI service as the settings give it: its address, model and path, the key and where it comes
// from, and the key taken out of any text that is printed or shown.

#include "utils/ai.h"
#include "utils/key_store.h"

#include "config/settings.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace utils::ai {

namespace {

const QString NO_KEY_TEXT = QStringLiteral("no API key: store one in Settings, or set GROQ_API_KEY or ATTENTIVORE_LLM_API_KEY");

// 127.0.0.0/8 written as four decimal numbers.
bool is_loopback_ipv4(QStringView host)
{
    const auto parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        bool number = false;
        if (part.isEmpty() || part.size() > 3 || part.toUInt(&number) > 255 || !number)
            return false;
    }
    return parts.front().toUInt() == 127;
}

// QUrl gives an address host in one form only (IPv4 dotted, IPv6 compressed with a mapped IPv4
// address dotted), so these are all the ways a loopback address comes.
bool is_loopback(const QUrl& url)
{
    const QString host = url.host();
    if (host == QLatin1StringView("localhost") || host == QLatin1StringView("::1"))
        return true;
    const QStringView mapped = u"::ffff:";
    return is_loopback_ipv4(host.startsWith(mapped) ? QStringView(host).mid(mapped.size()) : QStringView(host));
}

// A key goes into a header as it is: anything but printable ASCII without spaces is refused
// (a line break would start a header of its own).
std::expected<std::optional<QString>, Error> sendable(const QString& key, const QString& source)
{
    if (!sendable_key(key))
        return std::unexpected(Error(QStringLiteral("the key in %1 holds a character that can't be sent (only printable ASCII "
                                                        "without spaces)")
                                             .arg(source)));
    return key;
}

// The environment's key: GROQ_API_KEY when set and valid UTF-8 (even when empty), else
// ATTENTIVORE_LLM_API_KEY; with where it came from.
std::optional<std::pair<QString, QString>> environment_key()
{
    if (qEnvironmentVariableIsSet("GROQ_API_KEY")) {
        const QByteArray raw = qgetenv("GROQ_API_KEY");
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString key = decoder.decode(raw);
        if (!decoder.hasError())
            return std::pair { key, QStringLiteral("GROQ_API_KEY") };
    }
    if (std::optional<QString> key = config::settings::llm_api_key())
        return std::pair { *key, QStringLiteral("ATTENTIVORE_LLM_API_KEY") };
    return std::nullopt;
}

} // namespace

std::expected<std::optional<QString>, Error> api_key(const QString& base)
{
    // The environment's key goes to whatever address is set: the user set both.
    if (auto env = environment_key())
        return sendable(env->first, env->second);
    const QString origin = key_store::origin_of(base);
    if (!origin.isEmpty())
        if (auto stored = key_store::read(origin); stored && *stored)
            return sendable(**stored, QStringLiteral("the keychain for ") + origin);
    // A local server needs no key, and is sent none that is not its own.
    if (!base.isEmpty() && is_loopback(QUrl(base)))
        return std::optional<QString> {};
    return std::unexpected(Error(NO_KEY_TEXT));
}

bool is_loopback_address(const QString& base) { return !base.isEmpty() && is_loopback(QUrl(base)); }

std::expected<QString, Error> service_base_url()
{
    const QString base = config::settings::llm_base_url();
    if (base.isEmpty())
        return std::unexpected(Error(QStringLiteral("no service address: set ATTENTIVORE_LLM_BASE_URL")));
    return check_base_url(base);
}

std::expected<QString, Error> check_base_url(const QString& base)
{
    const QUrl url(base);
    const QString scheme = url.scheme();
    const bool loopback = is_loopback(url);
    if (!url.isValid() || url.host().isEmpty()
        || !(scheme == QLatin1StringView("https") || (scheme == QLatin1StringView("http") && loopback)))
        return std::unexpected(Error(QStringLiteral("the service address must be https:// (plain http:// only for a "
                                                    "loopback host): ATTENTIVORE_LLM_BASE_URL = ")
                                     + base));
    return base;
}

QString service_model()
{
    const QString model = config::settings::llm_model().trimmed();
    return model.isEmpty() ? AI_MODEL : model;
}

std::expected<QString, Error> service_path()
{
    const QString path = config::settings::llm_path();
    if (path.isEmpty())
        return CHAT_COMPLETIONS_PATH;
    if (!check_path(path))
        return std::unexpected(Error(QStringLiteral("the request path must start with / and hold no spaces: ") + path));
    return path;
}

namespace {

// The base64 text of `bytes` wherever it stands in a longer encoded text: at each of the three
// alignments, the characters that only the key's bytes make (those it shares with its
// neighbours differ from echo to echo and are left). Plain and URL-safe alphabets.
QStringList base64_forms(const QByteArray& bytes)
{
    QStringList out;
    for (int shift = 0; shift < 3; ++shift) {
        const QByteArray encoded = (QByteArray(shift, '\0') + bytes).toBase64();
        const qsizetype first = (shift + 2) / 3 * 4;            // the first group of key bytes only
        const qsizetype last = (shift + bytes.size()) / 3 * 4;  // past the last such group
        if (last - first < 8)
            continue; // too short to tell apart from anything else
        const QString middle = QString::fromLatin1(encoded.mid(first, last - first));
        out << middle;
        QString url_safe = middle;
        out << url_safe.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    return out;
}

// Each character written as an escape: `\u0067` (JSON, either case of hex), `&#103;` and
// `&#x67;` (HTML).
QStringList escaped_forms(const QString& k)
{
    QString json_lower, json_upper, html_decimal, html_hex_lower, html_hex_upper;
    for (const QChar c : k) {
        const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        json_lower += QStringLiteral("\\u") + hex;
        json_upper += QStringLiteral("\\u") + hex.toUpper();
        html_decimal += QStringLiteral("&#%1;").arg(c.unicode());
        html_hex_lower += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
        html_hex_upper += QStringLiteral("&#x%1;").arg(QString::number(c.unicode(), 16).toUpper());
    }
    return { json_lower, json_upper, html_decimal, html_hex_lower, html_hex_upper };
}

} // namespace

QString redact(QString text)
{
    QStringList keys = key_store::cached_keys();
    if (auto env = environment_key(); env && !env->first.isEmpty())
        keys << env->first;
    for (const QString& k : keys) {
        if (k.isEmpty())
            continue;
        // The forms a service may echo it in: as it is, escaped in JSON, percent-encoded (either
        // case of hex), as UTF-16 read as bytes (a NUL beside each character), in hex, every
        // character escaped, and in base64 (alone or inside a header's encoding).
        QString json = k;
        json.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")).replace(QLatin1Char('/'), QStringLiteral("\\/"));
        const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(k));
        QString percent_lower = percent;
        for (qsizetype i = 0; i + 2 < percent_lower.size(); ++i)
            if (percent_lower[i] == QLatin1Char('%')) {
                percent_lower[i + 1] = percent_lower[i + 1].toLower();
                percent_lower[i + 2] = percent_lower[i + 2].toLower();
            }
        QString utf16_le, utf16_be;
        for (const QChar c : k) {
            utf16_le += c;
            utf16_le += QChar(0);
            utf16_be += QChar(0);
            utf16_be += c;
        }
        const QByteArray bytes = k.toUtf8();
        QStringList forms { k, json, percent, percent_lower, utf16_le.chopped(1), utf16_be.mid(1), QString::fromLatin1(bytes.toHex()),
                            QString::fromLatin1(bytes.toHex()).toUpper() };
        forms << escaped_forms(k) << base64_forms(bytes);
        for (const QString& form : forms)
            if (!form.isEmpty())
                text.replace(form, QStringLiteral("[key]"), Qt::CaseSensitive);
    }
    return text;
}

bool check_path(const QString& path)
{
    const bool clean = std::none_of(path.begin(), path.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
    return path.startsWith(QLatin1Char('/')) && clean && !path.contains(QLatin1Char('#'));
}

bool no_key(const Error& e) { return e.message == NO_KEY_TEXT; }

bool sendable_key(const QString& key)
{
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

} // namespace utils::ai
