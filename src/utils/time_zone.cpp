#include "utils/time_zone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

#if defined(__GLIBC__)
#include <sys/stat.h>
#endif

namespace utils::time_zone {

#if defined(__GLIBC__)
namespace {

QByteArray g_zone; // the file named, empty until one is
struct stat g_seen {};

bool same(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_size == b.st_size;
}

} // namespace

void read_once(const char* system_zone)
{
    // A zone the user named is theirs to keep.
    if (qEnvironmentVariableIsSet("TZ") || stat(system_zone, &g_seen) != 0)
        return;
    g_zone = system_zone;
    qputenv("TZ", ':' + g_zone);
    tzset();
}

void follow()
{
    struct stat now {};
    if (g_zone.isEmpty() || stat(g_zone.constData(), &now) != 0 || same(now, g_seen))
        return;
    g_seen = now;
    // The library reads the zone again only when TZ names another: once away and back.
    qputenv("TZ", QByteArrayLiteral("UTC0"));
    tzset();
    qputenv("TZ", ':' + g_zone);
    tzset();
}
#else
// Other systems' libraries keep the zone themselves.
void read_once(const char*) {}
void follow() {}
#endif

} // namespace utils::time_zone
