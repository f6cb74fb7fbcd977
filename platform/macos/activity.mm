// macOS: an NSProcessInfo activity started by the user keeps App Nap away while monitoring runs;
// the Mac may still sleep when idle.
#include "../activity.h"

#import <Foundation/Foundation.h>

namespace platform {

namespace {
id<NSObject> activity = nil;
}

void hold_monitoring_activity(bool on)
{
    if (on && !activity) {
        activity = [[NSProcessInfo processInfo]
            beginActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                              reason:@"Attentivore checks the front app and page every second while monitoring is on"];
    } else if (!on && activity) {
        [[NSProcessInfo processInfo] endActivity:activity];
        activity = nil;
    }
}

bool monitoring_activity_held() { return activity != nil; }

} // namespace platform
