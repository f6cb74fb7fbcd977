#include "platform/autostart.h"

namespace platform::autostart {

QString exec_argument(const QString& argument)
{
    // Quoted when it holds a reserved character; inside the quotes ", `, $ and \ are escaped.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        if (reserved.contains(c))
            plain = false;
    QString quoted;
    if (plain) {
        quoted = argument;
    } else {
        quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    }
    // A field code is a % and a letter: a literal % is doubled. Then the value's own escapes: a
    // backslash is written twice, and a line break can't stand in a value.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return quoted;
}

QString desktop_entry(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Attentivore\n"
                          "Comment=Start Attentivore when you log in, in the status item\n"
                          "Exec=%1 --at-login\n"
                          "Icon=" ATTENTIVORE_APP_ID "\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec_argument(program));
}

} // namespace platform::autostart
