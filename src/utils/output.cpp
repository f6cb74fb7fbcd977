#include "utils/output.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace utils::output {

namespace {

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

Sink& sink()
{
    static Sink s;
    return s;
}

void write(Stream stream, const QString& text)
{
    // Lines carry outside text (an application's name, a page, a service's answer): no byte of it
    // may steer the terminal.
    const QString line = terminal_safe(text);
    std::lock_guard guard(lock());
    if (sink()) {
        sink()(stream, line);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::FILE* f = stream == Stream::Out ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fflush(f);
}

} // namespace

void print_line(const QString& line) { write(Stream::Out, line); }

void print_error_line(const QString& line) { write(Stream::Err, line); }

void print_failure_line(const QString& message) { print_error_line(QStringLiteral("Error: ") + quoted(message)); }

void set_sink(Sink s)
{
    std::lock_guard guard(lock());
    sink() = std::move(s);
}

namespace {
// C0, DEL and C1: what a terminal may take as a command.
bool is_control(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0); }
} // namespace

QString terminal_safe(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), is_control))
        return text.toString();
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (is_control(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case 0: out += QStringLiteral("\\0"); break;
        default:
            if (is_control(c))
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

std::function<void(const QString&)>& fatal_hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QtMessageHandler g_default_handler = nullptr;
bool g_verbose = false;

// Qt's diagnostics are silent unless QT_LOGGING_RULES asks for them; a fatal message, after which
// Qt aborts, always goes to the hook, then to standard error.
void filtered_handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // A copy: the hook may replace itself.
        if (const auto hook = fatal_hook())
            hook(text);
        print_error_line(text);
        return;
    }
    if (g_verbose && g_default_handler)
        g_default_handler(type, context, text);
}

} // namespace

void set_fatal_hook(std::function<void(const QString&)> hook) { fatal_hook() = std::move(hook); }

void install_qt_message_filter()
{
    g_verbose = !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
    g_default_handler = qInstallMessageHandler(filtered_handler);
}

QString cut(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Never half of a surrogate pair.
    qsizetype keep = limit;
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("… (cut at %1 characters)").arg(limit);
}

QString format_duration(std::int64_t seconds)
{
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds % 3600) / 60;
    const std::int64_t rest = seconds % 60;
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(rest);
    if (seconds % 3600 >= 60)
        return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
    return QStringLiteral("%1s").arg(rest);
}

} // namespace utils::output
