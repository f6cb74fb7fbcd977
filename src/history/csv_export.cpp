#include "history/csv_export.h"

#include "config/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace history {

namespace {
// A local time with its offset from UTC, so that the two 02:30 of a clock going back stay apart.
QString with_offset(const QDateTime& t)
{
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// A tab or CR first, or a formula sign after any white space (a spreadsheet skips it).
bool starts_like_a_formula(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char('\t') || value.front() == QLatin1Char('\r'))
        return true;
    for (const QChar c : value) {
        if (c.isSpace())
            continue;
        return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
    }
    return false;
}

} // namespace

QByteArray csv_field(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // A spreadsheet evaluates a field that starts like a formula: such a field is kept as text.
    if (starts_like_a_formula(value))
        bytes.prepend('\'');
    // Quoted too with a semicolon, which some spreadsheets split fields on.
    if (bytes.contains(',') || bytes.contains(';') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        return '"' + bytes + '"';
    }
    return bytes;
}

QByteArray to_csv(const std::vector<Interval>& intervals)
{
    QByteArray out = "start,end,seconds,verdict,application,host,judged by\r\n";
    for (const Interval& i : intervals) {
        const QStringList fields { with_offset(i.start), with_offset(i.end),
                                   QString::number(double(i.start.msecsTo(i.end)) / 1000.0, 'f', 3),
                                   i.on_break ? QStringLiteral("break") : i.away ? QStringLiteral("away") : i.distracted ? QStringLiteral("distracted") : QStringLiteral("focused"), i.app, i.host,
                                   to_string(i.reason) };
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f)
                out += ',';
            out += csv_field(fields[f]);
        }
        out += "\r\n";
    }
    return out;
}

std::expected<QString, Problem> write_new_file(const QString& folder, const QString& stem, const QByteArray& contents)
{
    // A folder made for the export is this account's alone, whatever the umask.
    if (!config::make_folders(folder))
        return std::unexpected(Problem { QStringLiteral("The folder %1 cannot be created").arg(folder) });
    for (int n = 1; n < 1000; ++n) {
        const QString path = folder + QLatin1Char('/') + stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".csv");
        QFile file(path);
        // NewOnly: an existing file is never opened, let alone replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFile::exists(path))
                continue;
            return std::unexpected(Problem { QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()) });
        }
        if (file.write(contents) != contents.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            file.remove();
            return std::unexpected(Problem { QStringLiteral("%1 could not be written: %2").arg(path, error) });
        }
        return path;
    }
    return std::unexpected(Problem { QStringLiteral("No free file name in %1").arg(folder) });
}

} // namespace history
