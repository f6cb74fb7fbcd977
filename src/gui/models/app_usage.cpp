/*
 * Writes an application's usage record as a single line of debug text.
 */
#include "gui/models/app_usage.h"

#include "utils/output.h"

namespace gui::models::app_usage {

QString AppUsage::debug() const
{
    using namespace std::chrono;
    const auto secs = duration_cast<seconds>(time_spent);
    // The remainder below a second is padded to nine digits, so 1 s and 5 ns reads "1.000000005s";
    // exactly 2 s reads "2s".
    const auto nanos = (time_spent - secs).count();
    return QStringLiteral("AppUsage { name: %1, category: %2, time_spent: %3, is_distracting: %4, is_productive: %5 }")
        .arg(utils::output::quoted(name), utils::output::quoted(category),
             nanos ? QStringLiteral("%1.%2s").arg(secs.count()).arg(nanos, 9, 10, QLatin1Char('0'))
                   : QStringLiteral("%1s").arg(secs.count()),
             utils::output::bool_text(is_distracting), utils::output::bool_text(is_productive));
}

} // namespace gui::models::app_usage
