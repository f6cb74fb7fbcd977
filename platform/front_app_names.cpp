#include "front_app.h"

#include <QFileInfo>

namespace platform {

FrontApp app_names(const QString& executable, const QString& bundle_name, const QString& localized_name, const QString& bundle_path)
{
    QString bundle_file = QFileInfo(bundle_path).fileName();
    if (bundle_file.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        bundle_file.chop(4);
    else
        bundle_file.clear(); // not an application bundle
    FrontApp out;
    out.name = !bundle_name.isEmpty() ? bundle_name : !executable.isEmpty() ? executable : localized_name;
    if (out.name.isEmpty())
        out.name = QStringLiteral("Unknown");
    for (const QString& n : { out.name, executable, bundle_name, localized_name, bundle_file })
        if (!n.isEmpty() && !out.names.contains(n))
            out.names << n;
    return out;
}

bool is_browser_own_page(const QString& url)
{
    static const char* const OWN[] = { "about:", "chrome:", "chrome-search:", "chrome-untrusted:", "chrome-extension:", "edge:", "brave:",
                                       "vivaldi:", "opera:", "moz-extension:", "resource:" };
    const QString trimmed = url.trimmed();
    for (const char* prefix : OWN)
        if (trimmed.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

bool is_new_tab_title(const QString& title) { return title.trimmed() == QLatin1String("New Tab"); }

QString activated_app_name(const QString& claimed, const QString& program, const QString& comm)
{
    const QString wanted = QString(claimed).remove(QLatin1Char(' ')).toLower();
    for (const QString& own : { program, comm })
        if (!wanted.isEmpty() && own.toLower().startsWith(wanted))
            return claimed;
    if (!program.isEmpty())
        return program;
    return comm.isEmpty() ? QStringLiteral("Unknown") : comm;
}

} // namespace platform
