#include "app/run_with_gui.h"
#include "config/key_handover.h"
#include "config/settings.h"
#include "utils/key_store.h"
#include "utils/output.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main()
{
#if defined(__GLIBC__)
    // Each AI check makes a few large, short-lived buffers (the screen image, its JPEG, the request
    // body: megabytes each, on two threads). glibc raises its mmap threshold after the first such
    // buffer is freed and keeps later ones in per-thread heaps, which then hold megabytes for good.
    // A fixed threshold sends every buffer from 1 MiB up straight back to the system.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    utils::output::install_qt_message_filter();
    // A key kept by an earlier version, under no address, was sent to the address saved then.
    utils::key_store::set_unbound_key_owner(utils::key_store::origin_of(config::settings::saved_llm_base_url()));
    if (auto problem = config::key_handover::take())
        utils::output::print_line(*problem);
    auto result = app::monitor::run_with_gui();
    if (!result) {
        utils::output::print_failure_line(result.error().message);
        return 1;
    }
    return 0;
}
