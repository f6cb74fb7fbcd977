#pragma once

#include <cstdint>

#include <QString>

#include <functional>

namespace utils::output {

enum class Stream { Out, Err };

// Writes one whole line to standard output and flushes it. Lines from different threads
// never interleave. Control characters in it are written as \xNN (terminal_safe).
void print_line(const QString& line);

// Writes one whole line to standard error (only the program's two error lines go there).
void print_error_line(const QString& line);

// The text with every control character (C0, DEL, C1) replaced by \xNN, so that text from
// outside can't move the cursor, retitle the window or ring the bell.
QString terminal_safe(QStringView text);

// The quoted form: the text between double quotes, with quotes, backslashes and control
// characters inside it escaped.
QString quoted(QStringView text);

// The last line of a failed run on standard error: "Error: " and the message in quoted form.
void print_failure_line(const QString& message);

// "true" or "false".
inline QString bool_text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Redirects every printed line (tests capture output this way). An empty function restores
// the real streams.
using Sink = std::function<void(Stream, const QString&)>;
void set_sink(Sink sink);

// Silences Qt's own diagnostics unless QT_LOGGING_RULES asks for them; fatal ones still reach
// the fatal hook and standard error.
void install_qt_message_filter();

// Called with the text of a fatal toolkit message before the process would abort; a hook that
// returns lets the text reach standard error as it is.
void set_fatal_hook(std::function<void(const QString&)> hook);

// A text from outside (a window's name, an address, a service's words) as printed: at most
// `limit` characters, then a marker that says it was cut. A name of a megabyte is one line of a
// few kilobytes, not a megabyte a cycle.
inline constexpr qsizetype PRINTED_TEXT_LIMIT = 2048;
QString cut(const QString& text, qsizetype limit = PRINTED_TEXT_LIMIT);

// "1h 2m 5s", "2m 5s" or "59s".
QString format_duration(std::int64_t seconds);

} // namespace utils::output
