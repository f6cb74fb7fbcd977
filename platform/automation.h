#pragma once

// Apple events to a browser need the student's consent (Automation). The first event blocks
// until the student answers the system's prompt, however long that takes: sent from a cycle that
// stops waiting after its limit, each cycle would leave one more thread stuck behind the prompt.
// So the consent is looked up first without asking; when the system would ask, it is asked once,
// on a thread of its own, and the browser's page step is skipped until that answer is in.
// The lookup is each system's own (macos/automation.cpp); none where no Apple events are sent.

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace platform::automation {

// errAEEventNotPermitted: the student refused Apple events to the target (not declared by the SDK
// for every deployment target).
inline constexpr long NOT_PERMITTED = -1743;

// What the system says of sending Apple events to a browser.
enum class Answer {
    Allowed,
    WouldAsk,   // the student has not been asked yet (errAEEventWouldRequireUserConsent, -1744)
    Refused,    // NOT_PERMITTED
    NotRunning, // procNotFound: the browser is not running
    Other,      // anything else: the script's own run will say
};

class Consent {
public:
    virtual ~Consent() = default;
    // The answer for the browser (by the name its script knows it by); with `ask_user`, the
    // system's prompt is shown when needed, and the call waits for the student's answer.
    virtual Answer determine(const QString& browser, bool ask_user) = 0;
};

// This system's lookup; none where browsers are not sent Apple events.
std::shared_ptr<Consent> system_consent();

// What the page step does for a browser this cycle.
enum class Step {
    Send,    // send the script
    Skip,    // not now: the prompt is open, or the browser is not running (a script would start
             // it); the page counts as one that can't be read
    Refused, // the student said no: the Automation notice
};

// Thread-safe; the question is asked on a detached thread of its own, which holds what it needs.
class Gate {
public:
    explicit Gate(std::shared_ptr<Consent> consent);
    Step before_sending(const QString& browser);
    // Whether the question about the browser is open now.
    bool asking(const QString& browser) const;
    // How many questions with the prompt were started (tests).
    int prompts_started() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::map<QString, bool> asking; // a prompt is open for the browser
        std::map<QString, bool> asked;  // the prompt was shown and answered in this run
        int prompts = 0;
    };
    std::shared_ptr<Consent> m_consent;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace platform::automation
