#pragma once

// The history's stretches as a CSV file, written so that a spreadsheet opens it as the text it is.

#include "history/store.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <vector>

namespace history {

// One CSV field (RFC 4180): quoted with doubled quotes when it holds a comma, a semicolon, a quote
// or a line break; a field that a spreadsheet would take for a formula (=, +, -, @ first, after any
// white space; tab or CR first) starts with ' so that it stays text.
QByteArray csv_field(const QString& value);

// The stretches as CSV (a header, CRLF line ends, fields as above), times in local ISO 8601
// with their UTC offset.
QByteArray to_csv(const std::vector<Interval>& intervals);

// Writes `contents` to a new file in `folder` named `<stem>.csv` (or `<stem>-2.csv`, … when
// that exists: an existing file is never replaced). Returns the path written.
std::expected<QString, Problem> write_new_file(const QString& folder, const QString& stem, const QByteArray& contents);

// What an export wrote: the file and how many stretches it holds.
struct Exported {
    QString path;
    std::size_t rows = 0;
};
// The stretches that overlap [from, to) as CSV, streamed to a new file named as write_new_file
// names it, a batch at a time, so that a long history is never held whole. `stopped` is asked
// between batches: once it says so, the file written so far is removed. No file is made when the
// range holds no stretch.
std::expected<Exported, Problem> export_csv(const Store& store, const QDateTime& from, const QDateTime& to, const QString& folder,
                                            const QString& stem, const std::function<bool()>& stopped);
// The rows handed to the file at a time.
inline constexpr std::size_t EXPORT_BATCH_ROWS = 4096;

} // namespace history
