// One field of the history's CSV export: any text. Read back by RFC 4180's rules it gives the
// text again (with the ' that keeps a formula-like start as text), no field a spreadsheet reads can
// start like a formula (after white space too), and no unquoted field holds a semicolon.
#include "history/csv_export.h"
#include "history/store.h"

#include <cstdint>

namespace {

// The field as a CSV reader takes it: unquoted, doubled quotes made single. None when the field
// is not well formed.
std::optional<QByteArray> read_field(const QByteArray& field)
{
    if (!field.startsWith('"')) {
        if (field.contains('"') || field.contains(',') || field.contains(';') || field.contains('\n') || field.contains('\r'))
            return std::nullopt;
        return field;
    }
    if (field.size() < 2 || !field.endsWith('"'))
        return std::nullopt;
    QByteArray inner = field.mid(1, field.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i)
        if (inner[i] == '"') {
            if (i + 1 >= inner.size() || inner[i + 1] != '"')
                return std::nullopt;
            inner.remove(i, 1);
        }
    return inner;
}

// A tab or CR first, or a formula sign after any white space.
bool formula_start(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (text.front() == QLatin1Char('\t') || text.front() == QLatin1Char('\r'))
        return true;
    for (const QChar c : text)
        if (!c.isSpace())
            return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray field = history::csv_field(value);
    const auto read = read_field(field);
    if (!read)
        __builtin_trap();
    QByteArray expected = value.toUtf8();
    if (formula_start(value))
        expected.prepend('\'');
    if (*read != expected)
        __builtin_trap();
    if (formula_start(QString::fromUtf8(*read)))
        __builtin_trap();
    return 0;
}
