#include "config/page_key.h"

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

QString inner_address(const QString& url)
{
    QStringView rest = QStringView(url).trimmed();
    for (;;) {
        if (rest.startsWith(QLatin1String("view-source:"), Qt::CaseInsensitive))
            rest = rest.mid(12).trimmed();
        else if (rest.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive))
            rest = rest.mid(5).trimmed();
        else
            break;
    }
    return rest.size() == url.size() ? url : rest.toString();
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

std::optional<QString> page_key(const QString& text)
{
    return address_key(
        text, [](const QString& name) { return std::ranges::any_of(PAGE_PARAMETERS, [&](const char* p) { return name == QLatin1String(p); }); },
        false);
}

std::optional<QString> memory_key(const QString& text)
{
    return address_key(text, [](const QString& name) { return !is_tracker(name); }, true);
}

} // namespace config
