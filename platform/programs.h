#pragma once

// The programs Attentivore starts, by the path it starts them with.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

// The AppleScript runner for the probes: on macOS /usr/bin/osascript, by its full path, so that
// nothing on PATH stands in for it; elsewhere "osascript" as found on PATH (the X11 stand-in).
// ATTENTIVORE_TEST_OSASCRIPT, set by tests only, names a fake instead, so that no test ever runs
// the real one.
QString osascript_program();

// The program that opens a URL in the user's browser: /usr/bin/open on macOS, xdg-open elsewhere.
QString url_opener_program();

struct Launch {
    QString program;
    QStringList arguments;
};

// This program as it is started again: the application bundle through LaunchServices on macOS,
// the executable with its arguments elsewhere. ATTENTIVORE_TEST_RELAUNCH, set by tests only,
// names a program to start instead.
Launch this_program_again();

// The command that waits for process `pid` to end and then starts `then`. It names every program
// it runs by its full path: nothing is looked up on PATH.
Launch after_exit(qint64 pid, const Launch& then);

// How this program starts again. Through the macOS launcher when it started this instance (it
// names itself in ATTENTIVORE_LAUNCHER, an absolute path, and where the output went in
// ATTENTIVORE_LAUNCHER_OUT and _ERR): the launcher passes the same variables on, and the key in a
// fresh key file, which the caller adds (ATTENTIVORE_KEY_FILE). Otherwise this_program_again().
struct Restart {
    Launch launch;
    QProcessEnvironment environment;
    bool through_launcher = false;
};
// `environment`: this process's, without the key.
Restart restart_of(const QProcessEnvironment& environment);

// Whether starting again loses variables this program reads (ATTENTIVORE_*, QT_*, the key) that
// are set in `environment`: on macOS without the launcher, LaunchServices starts the new instance
// with none of them.
bool restart_loses_variables(const QProcessEnvironment& environment);
// The rule, for a system whose own way of starting again does or does not keep the environment.
bool restart_loses_variables(const QProcessEnvironment& environment, bool again_keeps_environment);

// Arranges for this program to start again once this process has ended (a permission that macOS
// applies only to a fresh process), the helper and the program started with the restart's
// environment; false when the helper could not be started. `pid`, when given, receives the
// helper's.
bool relaunch_after_exit(const Restart& restart, qint64* pid = nullptr);

} // namespace platform
