// macOS: the Automation consent for a browser, from AEDeterminePermissionToAutomateTarget.
#include "../automation.h"

#include <CoreServices/CoreServices.h>

namespace platform::automation {

namespace {

// The bundle identifiers of the browsers whose scripts are sent.
QByteArray bundle_id(const QString& browser)
{
    if (browser == QLatin1StringView("safari"))
        return QByteArrayLiteral("com.apple.Safari");
    if (browser == QLatin1StringView("google chrome"))
        return QByteArrayLiteral("com.google.Chrome");
    if (browser == QLatin1StringView("brave browser"))
        return QByteArrayLiteral("com.brave.Browser");
    return {};
}

class AppleEventsConsent final : public Consent {
public:
    Answer determine(const QString& browser, bool ask_user) override
    {
        const QByteArray id = bundle_id(browser);
        if (id.isEmpty())
            return Answer::Other;
        AEAddressDesc target {};
        if (AECreateDesc(typeApplicationBundleID, id.constData(), Size(id.size()), &target) != noErr)
            return Answer::Other;
        const OSStatus status = AEDeterminePermissionToAutomateTarget(&target, typeWildCard, typeWildCard, ask_user);
        AEDisposeDesc(&target);
        switch (status) {
        case noErr: return Answer::Allowed;
        case errAEEventWouldRequireUserConsent: return Answer::WouldAsk;
        case NOT_PERMITTED: return Answer::Refused;
        case procNotFound: return Answer::NotRunning;
        default: return Answer::Other;
        }
    }
};

} // namespace

std::shared_ptr<Consent> system_consent() { return std::make_shared<AppleEventsConsent>(); }

} // namespace platform::automation
