// macOS: the front application from NSWorkspace, kept current by its activation notification on
// the main thread and read by the monitor under a lock. No System Events, so no Automation
// permission for it.
#include "../front_app.h"

#import <AppKit/AppKit.h>

#include <mutex>

namespace platform {

namespace {

std::mutex mutex;
FrontApp current;
bool watching = false;
id observer = nil;

FrontApp names_of(NSRunningApplication* app)
{
    if (!app)
        return FrontApp { QStringLiteral("Unknown"), { QStringLiteral("Unknown") } };
    // The info dictionary as stored: CFBundleName not localized.
    NSBundle* bundle = app.bundleURL ? [NSBundle bundleWithURL:app.bundleURL] : nil;
    id bundle_name = bundle ? bundle.infoDictionary[@"CFBundleName"] : nil;
    return app_names(QString::fromNSString(app.executableURL.lastPathComponent),
                     [bundle_name isKindOfClass:[NSString class]] ? QString::fromNSString(bundle_name) : QString(),
                     QString::fromNSString(app.localizedName), QString::fromNSString(app.bundleURL.path));
}

} // namespace

bool front_app_in_process() { return true; }

NameSystem name_system() { return NameSystem::MacOS; }

void watch_front_app()
{
    if (observer)
        return;
    NSWorkspace* workspace = [NSWorkspace sharedWorkspace];
    {
        const FrontApp now = names_of(workspace.frontmostApplication);
        std::lock_guard guard(mutex);
        current = now;
        watching = true;
    }
    observer = [workspace.notificationCenter addObserverForName:NSWorkspaceDidActivateApplicationNotification
                                                         object:nil
                                                          queue:[NSOperationQueue mainQueue]
                                                     usingBlock:^(NSNotification* note) {
                                                         const FrontApp now = names_of(note.userInfo[NSWorkspaceApplicationKey]);
                                                         std::lock_guard guard(mutex);
                                                         current = now;
                                                     }];
}

std::expected<FrontApp, QString> read_front_app()
{
    std::lock_guard guard(mutex);
    if (!watching)
        return std::unexpected(QStringLiteral("the front application is not watched yet"));
    return current;
}

std::optional<QRect> front_window_bounds()
{
    @autoreleasepool {
        NSRunningApplication* front = NSWorkspace.sharedWorkspace.frontmostApplication;
        if (!front)
            return std::nullopt;
        const pid_t pid = front.processIdentifier;
        // Bounds are given without the Screen Recording permission (names and contents are not).
        CFArrayRef list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID);
        if (!list)
            return std::nullopt;
        NSArray* windows = CFBridgingRelease(list);
        // Front to back: the first normal window (layer 0) of the front application.
        for (NSDictionary* w in windows) {
            if ([w[(__bridge id)kCGWindowOwnerPID] intValue] != pid || [w[(__bridge id)kCGWindowLayer] intValue] != 0)
                continue;
            CGRect r;
            NSDictionary* bounds = w[(__bridge id)kCGWindowBounds];
            if (!bounds || !CGRectMakeWithDictionaryRepresentation((__bridge CFDictionaryRef)bounds, &r) || r.size.width < 1 || r.size.height < 1)
                continue;
            // Points, from the top left of the main display: as Qt places its screens.
            return QRect(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
        }
        return std::nullopt;
    }
}

} // namespace platform
