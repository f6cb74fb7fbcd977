// macOS: notifications through UNUserNotificationCenter. Only the calls live here; when leave is
// asked and where a notification goes otherwise is decided in notify.cpp.
#include "../notify.h"

#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

// Shows Attentivore's own notifications while it is the active application too (the system
// otherwise keeps them quiet then).
@interface AttentivorePresenter : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation AttentivorePresenter
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler
{
    (void)center;
    (void)notification;
    completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList);
}
@end

namespace platform::notifications {

namespace {

QString words(NSError* error) { return error ? QString::fromNSString(error.localizedDescription) : QString(); }

class MacCentre final : public Centre {
public:
    QString unavailable() override
    {
        // Without one the centre throws rather than answers: a bare executable, not the bundle.
        if (NSBundle.mainBundle.bundleIdentifier.length == 0)
            return QStringLiteral("this copy of Attentivore was not started as an application bundle with an identifier");
        return {};
    }

    void request(std::function<void(bool, const QString&)> done) override
    {
        static AttentivorePresenter* presenter = [[AttentivorePresenter alloc] init]; // the centre holds it weakly
        UNUserNotificationCenter* centre = UNUserNotificationCenter.currentNotificationCenter;
        centre.delegate = presenter;
        [centre requestAuthorizationWithOptions:UNAuthorizationOptionAlert
                              completionHandler:^(BOOL granted, NSError* error) {
                                  done(granted, words(error));
                              }];
    }

    void post(const QString& summary, const QString& body, std::function<void(const QString&)> failed) override
    {
        @autoreleasepool {
            UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
            content.title = summary.toNSString();
            content.body = body.toNSString();
            UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:NSUUID.UUID.UUIDString content:content trigger:nil];
            [UNUserNotificationCenter.currentNotificationCenter addNotificationRequest:request
                                                                 withCompletionHandler:^(NSError* error) {
                                                                     if (error)
                                                                         failed(words(error));
                                                                 }];
        }
    }
};

} // namespace

std::shared_ptr<Centre> system_centre()
{
    static const std::shared_ptr<Centre> centre = std::make_shared<MacCentre>();
    return centre;
}

} // namespace platform::notifications
