#pragma once

// The AI service's key handed over by the macOS launcher. A program started through
// LaunchServices gets only the environment the launcher names on `open`'s command line, which any
// account on the Mac can read; so the launcher writes the key variables to a file only this
// account can read and names the file instead (ATTENTIVORE_KEY_FILE).

#include <QString>

#include <expected>
#include <optional>

namespace config::key_handover {

inline constexpr const char* VARIABLE = "ATTENTIVORE_KEY_FILE";

// The largest file taken: a few keys.
inline constexpr qint64 MAX_SIZE = 64 * 1024;

// When ATTENTIVORE_KEY_FILE is set: reads its NAME=value lines (key variables only) into this
// process's environment, removes the file and unsets the variable. The file must be a regular
// file of this account, readable by it alone. Returns what was wrong, in words; nothing when all
// was taken or nothing was handed over. Call at start, before any other thread runs.
std::optional<QString> take();

// The other way, for a new instance started through the launcher: writes the key variables set in
// this process's environment to a new file in `folder` that only this account can read, and
// returns its path; an empty path when no key is set. The error says what went wrong.
std::expected<QString, QString> hand_over(const QString& folder);

} // namespace config::key_handover
