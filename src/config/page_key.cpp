#include "config/page_key.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace config {

std::optional<QString> host_of(const QUrl& url)
{
    // QUrl decodes, lowers and converts a host as it parses it; the trailing dots are left to drop.
    QString host = url.host(QUrl::FullyEncoded).toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

namespace {

// The schemes whose addresses browsers read with an authority however many slashes or
// backslashes follow the colon, and with a backslash in the path read as a slash ("file" has
// rules of its own and is left as it is).
bool special_scheme(QStringView scheme)
{
    for (const char* special : { "http", "https", "ws", "wss", "ftp" })
        if (scheme.compare(QLatin1StringView(special), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A host as browsers come to read it: percent-decoded until nothing changes (a few rounds at
// most: "%252e" is a dot too), in lower case, without trailing dots. A host that decodes to
// something that is no host's (a slash, an "@") is left for the parser to refuse.
QString decoded_host(const QString& encoded)
{
    QString host = encoded;
    for (int round = 0; round < 4 && host.contains(QLatin1Char('%')); ++round) {
        const QString next = QUrl::fromPercentEncoding(host.toUtf8());
        if (next == host)
            break;
        host = next;
    }
    for (const QChar c : host)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('@')
            || c == QLatin1Char(':') || c.isSpace())
            return encoded;
    host = host.toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

// A special scheme's address as a browser reads it, written the usual way: "scheme://", the
// authority with its host decoded, and the path with its backslashes as slashes. Any other
// address as it is.
QString browser_form(const QString& address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !special_scheme(QStringView(address).left(colon)))
        return address;
    const auto is_slash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype start = colon + 1;
    while (start < address.size() && is_slash(address[start]))
        ++start;
    qsizetype end = start;
    while (end < address.size() && !is_slash(address[end]) && address[end] != QLatin1Char('?') && address[end] != QLatin1Char('#'))
        ++end;
    qsizetype query = end;
    while (query < address.size() && address[query] != QLatin1Char('?') && address[query] != QLatin1Char('#'))
        ++query;
    const QString authority = address.mid(start, end - start);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    QString host = authority.mid(at + 1);
    QString port;
    if (!host.startsWith(QLatin1Char('['))) { // an IPv6 address is left to the parser
        if (const qsizetype c = host.lastIndexOf(QLatin1Char(':')); c >= 0) {
            port = host.mid(c);
            host.truncate(c);
        }
        host = decoded_host(host);
    }
    QString path = address.mid(end, query - end);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return address.left(colon) + QStringLiteral("://") + authority.left(at + 1) + host + port + path + address.mid(query);
}

} // namespace

QString inner_address(const QString& url)
{
    QStringView rest = QStringView(url).trimmed();
    for (;;) {
        if (rest.startsWith(QLatin1String("view-source:"), Qt::CaseInsensitive))
            rest = rest.mid(12).trimmed();
        else if (rest.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive))
            rest = rest.mid(5).trimmed();
        else if (rest.startsWith(QLatin1String("filesystem:"), Qt::CaseInsensitive))
            rest = rest.mid(11).trimmed();
        else
            break;
    }
    return browser_form(rest.size() == url.size() ? url : rest.toString());
}

std::optional<QString> address_host(const QString& text)
{
    const QUrl url(inner_address(text).trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return host_of(url);
}

std::optional<QString> entry_host(const QString& entry)
{
    const QString t = entry.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(QLatin1String("://")) || t.startsWith(QLatin1String("view-source:"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive))
        return address_host(t);
    const QUrl url(QStringLiteral("http://") + t, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return host_of(url);
}

namespace {

template<typename Site>
bool below_or_at(QStringView host, Site site)
{
    if (host.isEmpty() || site.isEmpty())
        return false;
    return host == site || (host.size() > site.size() && host.endsWith(site) && host[host.size() - site.size() - 1] == QLatin1Char('.'));
}

} // namespace

bool on_site(QStringView host, QStringView site) { return below_or_at(host, site); }

bool on_site(QStringView host, QLatin1StringView site) { return below_or_at(host, site); }

namespace {

// The host (with its port) and the path without a trailing slash, the query parameters that
// `keep` keeps, sorted, and, with `routes`, a fragment that is a route ("#/…", "#!…").
template<class Keep>
std::optional<QString> address_key(const QString& text, Keep keep, bool routes)
{
    const QUrl url(inner_address(text).trimmed(), QUrl::TolerantMode);
    const std::optional<QString> host = host_of(url);
    if (!url.isValid() || url.scheme().isEmpty() || !host)
        return std::nullopt;
    QString key = *host;
    if (url.port() > 0)
        key += QLatin1Char(':') + QString::number(url.port());
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    key += path.isEmpty() ? QStringLiteral("/") : path;
    std::vector<std::pair<QString, QString>> kept;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded))
        if (keep(name))
            kept.emplace_back(name, value);
    std::ranges::sort(kept);
    for (size_t i = 0; i < kept.size(); ++i)
        key += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + kept[i].first + QLatin1Char('=') + kept[i].second;
    if (routes)
        if (const QString fragment = url.fragment(QUrl::FullyEncoded);
            fragment.startsWith(QLatin1Char('/')) || fragment.startsWith(QLatin1Char('!')))
            key += QLatin1Char('#') + fragment;
    return key;
}

bool is_tracker(const QString& name)
{
    return name.startsWith(QLatin1String("utm_"))
        || std::ranges::any_of(TRACKING_PARAMETERS, [&](const char* p) { return name == QLatin1String(p); });
}

} // namespace

namespace {

// A local file's address, parsed; none for anything else, or for the file system's root.
std::optional<QUrl> local_file(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() || path == QLatin1String("/"))
        return std::nullopt;
    return url;
}

// A file's key or a folder from its parsed address: "file://", the host (for a file shared from
// another machine) and the path as the address encodes it.
QString file_key(const QUrl& url, const QString& path) { return QStringLiteral("file://") + url.host(QUrl::FullyEncoded).toLower() + path; }

} // namespace

std::optional<QString> page_key(const QString& text)
{
    if (const auto file = local_file(text))
        return file_key(*file, file->path(QUrl::FullyEncoded));
    return address_key(
        text, [](const QString& name) { return std::ranges::any_of(PAGE_PARAMETERS, [&](const char* p) { return name == QLatin1String(p); }); },
        false);
}

std::optional<QString> memory_key(const QString& text)
{
    // A local file is remembered by its path, as a correction keeps it: a fragment (a PDF's page)
    // is no other file.
    if (is_local_file(text))
        return page_key(text);
    return address_key(text, [](const QString& name) { return !is_tracker(name); }, true);
}

bool is_local_file(const QString& url) { return local_file(url).has_value(); }

std::optional<QString> file_folder(const QString& text)
{
    const auto file = local_file(text);
    if (!file)
        return std::nullopt;
    QString path = file->path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return file_key(*file, path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
}

std::optional<QString> entry_folder(const QString& entry)
{
    QString t = entry.trimmed();
    if (t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);
    QUrl url;
    if (t.startsWith(QLatin1Char('/')))
        url = QUrl::fromLocalFile(QDir::cleanPath(t));
    else if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        url = QUrl(t, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return file_key(url, path);
}

bool in_folder(QStringView key, QStringView folder)
{
    return is_folder(folder) && key.startsWith(folder);
}

} // namespace config
