#include "config/page_key.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace config {

std::optional<QString> page_key(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    QString host = url.host(QUrl::FullyEncoded).toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (!url.isValid() || url.scheme().isEmpty() || host.isEmpty())
        return std::nullopt;
    QString key = host;
    if (url.port() > 0)
        key += QLatin1Char(':') + QString::number(url.port());
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    key += path.isEmpty() ? QStringLiteral("/") : path;
    std::vector<std::pair<QString, QString>> kept;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded))
        if (std::ranges::any_of(PAGE_PARAMETERS, [&](const char* p) { return name == QLatin1String(p); }))
            kept.emplace_back(name, value);
    std::ranges::sort(kept);
    for (size_t i = 0; i < kept.size(); ++i)
        key += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + kept[i].first + QLatin1Char('=') + kept[i].second;
    return key;
}

} // namespace config
