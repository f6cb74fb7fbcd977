#pragma once

// The history's stretches as a CSV file, written so that a spreadsheet opens it as the text it is.

#include "history/store.h"

#include <QByteArray>
#include <QString>

#include <expected>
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

} // namespace history
