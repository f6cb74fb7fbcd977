// macOS: the time since the last input from the HID system's event source, the screen lock and
// whether this session is the one at the console (fast user switching leaves the input time
// system-wide and the lock unset) from the current session's dictionary, sleep from NSWorkspace's
// notifications (observed once for the process, registered and delivered on the main thread, as
// the front application's are) and playback from the power assertions (playback.cpp). No process
// and no permission.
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
        // The source is made on the monitor's thread: the observers are added on the main one.
        dispatch_async(dispatch_get_main_queue(), ^{
            NSNotificationCenter* center = [[NSWorkspace sharedWorkspace] notificationCenter];
            NSOperationQueue* main = [NSOperationQueue mainQueue];
            [center addObserverForName:NSWorkspaceWillSleepNotification object:nil queue:main usingBlock:^(NSNotification*) {
                g_asleep = true;
            }];
            [center addObserverForName:NSWorkspaceDidWakeNotification object:nil queue:main usingBlock:^(NSNotification*) {
                g_asleep = false;
            }];
        });
        return true;
    }();
    (void)observed;
}

// A boolean of the session's dictionary; `otherwise` when it is missing.
bool session_flag(CFDictionaryRef session, CFStringRef key, bool otherwise)
{
    const void* value = CFDictionaryGetValue(session, key);
    if (value && CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
    return otherwise;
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
        if (CFDictionaryRef session = CGSessionCopyCurrentDictionary()) {
            r.locked = session_flag(session, CFSTR("CGSSessionScreenIsLocked"), false);
            r.switched_out = !session_flag(session, kCGSessionOnConsoleKey, true);
            CFRelease(session);
        }
        r.asleep = g_asleep;
        return r;
    }
    bool playback() override { return display_sleep_prevented(); }
    QStringList in_use() const override
    {
        return { QStringLiteral("input idle time"), QStringLiteral("screen lock"), QStringLiteral("user switching"), QStringLiteral("sleep"),
                 QStringLiteral("playback (power assertions)") };
    }
};

} // namespace

std::unique_ptr<Source> system_source() { return std::make_unique<MacSource>(); }

} // namespace platform::presence
