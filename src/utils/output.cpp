#include "utils/output.h"

#include <QByteArray>
#include <QtGlobal>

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

void write(Stream stream, const QString& line)
{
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

void set_sink(Sink s)
{
    std::lock_guard guard(lock());
    sink() = std::move(s);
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
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {
void quiet_handler(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

void install_qt_message_filter()
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qInstallMessageHandler(quiet_handler);
}

} // namespace utils::output
