/*
 * Gives the text forms of tabs, data representations and image results; an image shows as its id
 * and size, or its quoted error.
 */
#include "gui/messages.h"

#include "utils/output.h"

namespace gui::messages {

using utils::output::bool_text;
using utils::output::quoted;

QString to_string(Tab tab)
{
    switch (tab) {
    case Tab::Overview: return QStringLiteral("Overview");
    case Tab::Inspect: return QStringLiteral("Inspect");
    case Tab::Notifications: return QStringLiteral("Notifications");
    }
    return {};
}

QString to_string(DataRepresentation representation)
{
    return representation == DataRepresentation::Time ? QStringLiteral("Time") : QStringLiteral("Percentage");
}

QString ImageResult::debug() const
{
    // Checked first because std::get throws when the variant holds the other alternative.
    if (is_ok())
        return QStringLiteral("Ok(Handle { id: %1, bytes: %2 })").arg(handle().id()).arg(handle().bytes().size());
    return QStringLiteral("Err(") + quoted(error()) + QStringLiteral(")");
}

} // namespace gui::messages
