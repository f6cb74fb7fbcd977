#pragma once

#include <QString>

#include <optional>

namespace config {

// The query parameters that tell one page of a site from another (a video, a playlist, an item, a
// page number); the rest (tracking, a position in the video) does not.
inline constexpr const char* PAGE_PARAMETERS[] = { "v", "list", "id", "p", "page" };

// What a correction "this page" keeps of an address: the host in lower case, the path without a
// trailing slash, and only the query parameters above, sorted; no scheme, user, fragment or
// other parameter. "https://www.YouTube.com/watch?v=abc&t=42s#c" gives
// "www.youtube.com/watch?v=abc". None for a text that is no address with a host.
std::optional<QString> page_key(const QString& url);

} // namespace config
