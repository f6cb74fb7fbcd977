#pragma once

#include "gui/app.h"
#include "utils/error.h"

#include <expected>

namespace app::monitor {

// Creates the channels, starts the monitor thread, runs the window on this thread and, once it
// has closed, stops the monitor. Fails only with "GUI error: …".
std::expected<void, utils::Error> run_with_gui(const gui::app::Start& start = {});

} // namespace app::monitor
