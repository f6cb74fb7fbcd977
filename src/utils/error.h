#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace utils {

// A failure as a value: a message and, for wrapped failures, the chain of lower causes
// from the nearest to the deepest.
struct Error {
    QString message;
    QStringList causes;
    // A service that refused for its rate limit says when to ask again.
    std::optional<std::chrono::seconds> retry_after;
    // What a service answered, when the answer was not of the shape asked for (so that it can be
    // explained in words); empty otherwise.
    QString answered;

    Error() = default;
    explicit Error(QString msg, QStringList chain = {}) : message(std::move(msg)), causes(std::move(chain)) {}

    // The message followed by every cause, each after ": ".
    QString full() const
    {
        QString out = message;
        for (const QString& c : causes)
            out += QStringLiteral(": ") + c;
        return out;
    }
};

} // namespace utils
