#include "app/command_line.h"
#include "app/run_with_gui.h"
#include "app/single_instance.h"
#include "config/key_handover.h"
#include "config/settings.h"
#include "utils/key_store.h"
#include "utils/output.h"
#include "utils/time_zone.h"

#include <QStringList>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Each AI check makes a few large, short-lived buffers (the screen image, its JPEG, the request
    // body: megabytes each, on two threads). glibc raises its mmap threshold after the first such
    // buffer is freed and keeps later ones in per-thread heaps, which then hold megabytes for good.
    // A fixed threshold sends every buffer from 1 MiB up straight back to the system.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    utils::time_zone::read_once();
    // The command line first: --help and --version need no display, no lock and no settings.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = app::command_line::parse(arguments);
    switch (parsed.action) {
    case app::command_line::Parsed::Action::Help: std::fputs(qPrintable(app::command_line::help_text()), stdout); return 0;
    case app::command_line::Parsed::Action::Version: std::printf("%s\n", qPrintable(app::command_line::version_text())); return 0;
    case app::command_line::Parsed::Action::Refuse: std::fprintf(stderr, "%s\n", qPrintable(parsed.problem)); return 2;
    case app::command_line::Parsed::Action::Run: break;
    }
    utils::output::install_qt_message_filter();

    // One instance per user session: a later start shows the first one's window and ends. A
    // restart's new start waits for the one before it to let go.
    const bool restarted = qEnvironmentVariableIsSet("ATTENTIVORE_RESTARTED");
    qunsetenv("ATTENTIVORE_RESTARTED");
    auto claim = app::single_instance::claim(app::single_instance::runtime_folder(), std::chrono::milliseconds(restarted ? 15000 : 0));
    if (claim.already_running) {
        utils::output::print_line(app::single_instance::already_running_line(claim));
        return 0;
    }
    if (!claim.problem.isEmpty())
        utils::output::print_line(claim.problem + QStringLiteral(": another start will not find this one"));

    // A key kept by an earlier version, under no address, was sent to the address saved then.
    utils::key_store::set_unbound_key_owner(utils::key_store::origin_of(config::settings::saved_llm_base_url()));
    if (auto problem = config::key_handover::take())
        utils::output::print_line(*problem);
    auto result = app::monitor::run_with_gui({ parsed.at_login, claim.guard.get() });
    if (!result) {
        utils::output::print_failure_line(result.error().message);
        return 1;
    }
    return 0;
}
