#include "history/csv_export.h"

#include "config/private_folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>
#include <optional>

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

namespace {
const char* const HEADER = "start,end,seconds,verdict,application,host,judged by\r\n";

void append_line(QByteArray& out, const Interval& i)
{
    const QStringList fields { with_offset(i.start), with_offset(i.end), QString::number(double(i.start.msecsTo(i.end)) / 1000.0, 'f', 3),
                               i.on_break ? QStringLiteral("break") : i.away ? QStringLiteral("away") : i.distracted ? QStringLiteral("distracted") : QStringLiteral("focused"),
                               i.app, i.host, to_string(i.reason) };
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f)
            out += ',';
        out += csv_field(fields[f]);
    }
    out += "\r\n";
}

Problem cannot_write(const QString& path, const QString& error) { return Problem { QStringLiteral("%1 could not be written: %2").arg(path, error) }; }

// A new file in `folder` named after `stem`, opened for writing; an existing one is never
// opened, let alone replaced.
std::expected<std::unique_ptr<QFile>, Problem> open_new_file(const QString& folder, const QString& stem)
{
    // A folder made for the export is this account's alone, whatever the umask.
    if (!config::make_folders(folder))
        return std::unexpected(Problem { QStringLiteral("The folder %1 cannot be created").arg(folder) });
    for (int n = 1; n < 1000; ++n) {
        const QString path = folder + QLatin1Char('/') + stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".csv");
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return file;
        if (!QFile::exists(path))
            return std::unexpected(cannot_write(path, file->errorString()));
    }
    return std::unexpected(Problem { QStringLiteral("No free file name in %1").arg(folder) });
}

// Writes `bytes` whole to `file`; on failure the file is removed and why is returned.
std::optional<Problem> write_or_remove(QFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) == bytes.size() && file.flush())
        return std::nullopt;
    const QString error = file.errorString();
    file.close();
    file.remove();
    return cannot_write(file.fileName(), error);
}

} // namespace

QByteArray to_csv(const std::vector<Interval>& intervals)
{
    QByteArray out = HEADER;
    for (const Interval& i : intervals)
        append_line(out, i);
    return out;
}

std::expected<QString, Problem> write_new_file(const QString& folder, const QString& stem, const QByteArray& contents)
{
    auto file = open_new_file(folder, stem);
    if (!file)
        return std::unexpected(file.error());
    if (auto failed = write_or_remove(**file, contents))
        return std::unexpected(*failed);
    return (*file)->fileName();
}

std::expected<Exported, Problem> export_csv(const Store& store, const QDateTime& from, const QDateTime& to, const QString& folder,
                                            const QString& stem, const std::function<bool()>& stopped)
{
    std::unique_ptr<QFile> file; // made at the first stretch
    std::optional<Problem> failed;
    QByteArray batch;
    std::size_t rows = 0, in_batch = 0;
    bool interrupted = false;
    auto hand_over = [&] {
        if (!file) {
            auto opened = open_new_file(folder, stem);
            if (!opened) {
                failed = opened.error();
                return false;
            }
            file = std::move(*opened);
            batch.prepend(HEADER);
        }
        failed = write_or_remove(*file, batch);
        batch.clear();
        in_batch = 0;
        return !failed;
    };
    const bool read = store.each_interval(from, to, [&](const Interval& i) {
        append_line(batch, i);
        ++rows;
        if (++in_batch < EXPORT_BATCH_ROWS)
            return true;
        if (!hand_over())
            return false;
        interrupted = stopped();
        return !interrupted;
    });
    if (!failed && !interrupted && in_batch > 0)
        hand_over();
    if (failed)
        return std::unexpected(*failed);
    if (interrupted || !read) {
        if (file) {
            file->close();
            file->remove();
        }
        return std::unexpected(Problem { interrupted ? QStringLiteral("the export was stopped, and its unfinished file removed")
                                              : QStringLiteral("the history could not be read, so no file was kept") });
    }
    if (!file)
        return std::unexpected(Problem { QStringLiteral("nothing is recorded in this range, so no file was written") });
    file->close();
    return Exported { file->fileName(), rows };
}

} // namespace history
