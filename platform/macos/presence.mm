// macOS: the time since the last input from the HID system's event source, the screen lock from
// the current session's dictionary, sleep from NSWorkspace's notifications (observed once for the
// process, delivered on the main thread) and playback from the power assertions (playback.cpp).
// No process and no permission.
#include "../presence.h"
#include "playback.h"

#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <atomic>
#include <cmath>

namespace platform::presence {

namespace {

std::atomic<bool> g_asleep { false };

void observe_sleep()
{
    static const bool observed = [] {
        NSNotificationCenter* center = [[NSWorkspace sharedWorkspace] notificationCenter];
        [center addObserverForName:NSWorkspaceWillSleepNotification object:nil queue:nil usingBlock:^(NSNotification*) {
            g_asleep = true;
        }];
        [center addObserverForName:NSWorkspaceDidWakeNotification object:nil queue:nil usingBlock:^(NSNotification*) {
            g_asleep = false;
        }];
        return true;
    }();
    (void)observed;
}

bool screen_locked()
{
    CFDictionaryRef session = CGSessionCopyCurrentDictionary();
    if (!session)
        return false;
    bool locked = false;
    const void* value = CFDictionaryGetValue(session, CFSTR("CGSSessionScreenIsLocked"));
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        locked = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    CFRelease(session);
    return locked;
}

class MacSource final : public Source {
public:
    MacSource() { observe_sleep(); }
    Reading read() override
    {
        const double idle = CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGAnyInputEventType);
        Reading r;
        if (std::isfinite(idle) && idle >= 0)
            r.idle = std::chrono::seconds(static_cast<long long>(idle));
        r.locked = screen_locked();
        r.asleep = g_asleep;
        return r;
    }
    bool playback() override { return display_sleep_prevented(); }
    QStringList in_use() const override
    {
        return { QStringLiteral("input idle time"), QStringLiteral("screen lock"), QStringLiteral("sleep"),
                 QStringLiteral("playback (power assertions)") };
    }
};

} // namespace

std::unique_ptr<Source> system_source() { return std::make_unique<MacSource>(); }

} // namespace platform::presence
