// macOS: the start at login is the app's own login item (SMAppService, macOS 13 and later), which
// the student can switch off in System Settings > General > Login Items.

#include "platform/autostart.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace platform::autostart {

namespace {
QString said(NSError* error) { return error ? QString::fromNSString(error.localizedDescription) : QString(); }
} // namespace

Reading read()
{
    switch (SMAppService.mainAppService.status) {
    case SMAppServiceStatusEnabled: return { State::On, {} };
    case SMAppServiceStatusRequiresApproval: return { State::NeedsApproval, {} };
    case SMAppServiceStatusNotFound: return { State::Unavailable, QStringLiteral("this copy of Attentivore is not in an application bundle") };
    case SMAppServiceStatusNotRegistered: break;
    }
    return { State::Off, {} };
}

std::expected<void, QString> set(bool on)
{
    NSError* error = nil;
    const BOOL done = on ? [SMAppService.mainAppService registerAndReturnError:&error] : [SMAppService.mainAppService unregisterAndReturnError:&error];
    if (!done)
        return std::unexpected(said(error));
    return {};
}

bool has_login_items_page() { return true; }
void open_login_items_page() { [SMAppService openSystemSettingsLoginItems]; }

} // namespace platform::autostart
