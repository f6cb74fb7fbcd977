#include "playback.h"

#include <IOKit/pwr_mgt/IOPMLib.h>

namespace platform::presence {

bool display_sleep_prevented()
{
    CFDictionaryRef status = nullptr;
    if (IOPMCopyAssertionsStatus(&status) != kIOReturnSuccess || !status)
        return false;
    bool held = false;
    const void* count = CFDictionaryGetValue(status, kIOPMAssertionTypePreventUserIdleDisplaySleep);
    int n = 0;
    if (count && CFGetTypeID(count) == CFNumberGetTypeID() && CFNumberGetValue(static_cast<CFNumberRef>(count), kCFNumberIntType, &n))
        held = n > 0;
    CFRelease(status);
    return held;
}

} // namespace platform::presence
