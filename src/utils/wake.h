#pragma once

// A word from any thread to the dashboard that something it shows changed outside its own
// messages (a notice raised, the relay's state): with nothing ticking, it would not look.

#include <functional>

namespace utils::wake {

// Who is told (the dashboard, while its window lives); none: nobody.
void set_listener(std::function<void()> listener);
// Tells the listener, if there is one; callable from any thread.
void ring();

} // namespace utils::wake
