#pragma once

// The command line, read as GNU programs read theirs: --help and --version answer on standard
// output and end the run, an unknown option ends it with status 2, and --at-login says that the
// session's start at login began this run.

#include <QString>
#include <QStringList>

namespace app::command_line {

struct Parsed {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    bool at_login = false; // started by the session at login: open quietly
    QString problem;       // with Refuse: what was wrong, for standard error
};

// `arguments` without the program's own name.
Parsed parse(const QStringList& arguments);

// What --help prints: what the program does, its options, where its files are and the
// environment variables that change its settings.
QString help_text();
// What --version prints.
QString version_text();

// The option that a start at login passes.
inline constexpr const char* AT_LOGIN = "--at-login";

} // namespace app::command_line
