#include "platform/secure_input.h"

#include <Carbon/Carbon.h>

namespace platform {

void set_secure_keyboard_entry(bool on)
{
    if (on)
        EnableSecureEventInput();
    else
        DisableSecureEventInput();
}

} // namespace platform
