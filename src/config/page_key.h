#pragma once

#include <QString>

#include <optional>

class QUrl;

namespace config {

// The query parameters that tell one page of a site from another (a video, a playlist, an item, a
// page number); the rest (tracking, a position in the video) does not.
inline constexpr const char* PAGE_PARAMETERS[] = { "v", "list", "id", "p", "page" };

// What a correction "this page" keeps of an address: the host in lower case, the path without a
// trailing slash, and only the query parameters above, sorted; no scheme, user, fragment or
// other parameter. "https://www.YouTube.com/watch?v=abc&t=42s#c" gives
// "www.youtube.com/watch?v=abc". A local file's is its address without a query or fragment
// ("file:///home/me/Lecture%203.pdf"). None for a text that is no address with a host or a file.
std::optional<QString> page_key(const QString& url);

// Local files are pages too; what a site is to a page, its folder is to a file. A folder is
// written as a file's address is, ending in a slash: "file:///home/me/lectures/".
bool is_local_file(const QString& url);
// The folder a local file is in; none for anything else.
std::optional<QString> file_folder(const QString& url);
// A list's entry that names a folder, as the student wrote it ("file:///home/me/lectures",
// "/home/me/lectures/", "~/lectures"), in the form above; none for any other entry.
std::optional<QString> entry_folder(const QString& entry);
// Whether a file's key or a folder is the folder or inside it, whole names only:
// "file:///home/me/" holds "file:///home/me/a/b.pdf", "file:///home/meg/" does not. Paths are
// compared as they are written, case and all.
bool in_folder(QStringView key, QStringView folder);
// Whether a site, as a verdict or a list names it, is a folder of local files.
inline bool is_folder(QStringView site) { return site.startsWith(QLatin1String("file://")) && site.endsWith(QLatin1Char('/')); }

// The query parameters that only say where a visit came from (beside every "utm_…" one).
inline constexpr const char* TRACKING_PARAMETERS[] = { "fbclid", "gclid", "dclid", "gbraid", "wbraid", "msclkid", "mc_cid", "mc_eid",
                                                       "igshid", "yclid", "ref", "ref_src", "_ga", "_gl" };

// What tells one page from another for the AI's remembered verdicts: as page_key, but with every
// query parameter except the trackers above, and a fragment that is a route ("#/inbox",
// "#!/item"). A search for one thing and a search for another are two pages here, though a
// correction ("this page") treats them as one. A local file is kept by its path
// ("file:///home/me/notes.pdf").
std::optional<QString> memory_key(const QString& url);

// The address a page stands for, as a browser reads it: the one inside a "view-source:", "blob:"
// or "filesystem:" address (a source view, or an object a page made, shows that page's site);
// for http(s), ws(s) and ftp, whatever slashes or backslashes follow the scheme, a backslash in
// the path read as a slash, and the host percent-decoded until nothing changes, in lower case and
// without trailing dots ("https:/MyBank.com%252e%252e/x" is read as "https://mybank.com/x").
QString inner_address(const QString& url);

// Hosts are compared in one form, whoever wrote them: lower case, percent-decoded, without
// trailing dots, and an international name in its ASCII form ("bücher.de" and
// "xn--bcher-kva.de" are one host). `address_host` gives the form of an address's host (the
// inner address's); `entry_host` that of a list's entry, a host or an address written in full.
// Nothing when there is no host. `host_of` gives the form of a parsed address's host.
std::optional<QString> host_of(const QUrl& url);
std::optional<QString> address_host(const QString& url);
std::optional<QString> entry_host(const QString& entry);

// Whether a host (in the form above) is the site or below it, at a label boundary: "box.com"
// holds "box.com" and "app.box.com", not "xbox.com".
bool on_site(QStringView host, QStringView site);
bool on_site(QStringView host, QLatin1StringView site);

} // namespace config
