#include "automation.h"

#include <thread>

namespace platform::automation {

Gate::Gate(std::shared_ptr<Consent> consent) : m_consent(std::move(consent)) { }

Step Gate::before_sending(const QString& browser)
{
    if (!m_consent)
        return Step::Send;
    {
        std::lock_guard guard(m_shared->mutex);
        if (m_shared->asking[browser])
            return Step::Skip;
    }
    const Answer answer = m_consent->determine(browser, false);
    // A browser that is not running is left so: an Apple event to it would start it.
    if (answer == Answer::NotRunning)
        return Step::Skip;
    {
        // Once asked, the script is always sent: after a refusal the lookup without a prompt
        // answers "would ask" (not "refused") for the rest of the run, and a grant given later
        // in System Settings is not seen by it either. The script's own answer (-1743) says
        // refused.
        std::lock_guard guard(m_shared->mutex);
        if (m_shared->asked[browser])
            return Step::Send;
    }
    switch (answer) {
    case Answer::Allowed:
    case Answer::NotRunning:
    case Answer::Other: return Step::Send;
    case Answer::Refused: return Step::Refused;
    case Answer::WouldAsk: break;
    }
    // Asked once, on a thread of its own; until the answer is in, the page step waits.
    {
        std::lock_guard guard(m_shared->mutex);
        if (m_shared->asking[browser])
            return Step::Skip;
        m_shared->asking[browser] = true;
        ++m_shared->prompts;
    }
    std::thread([consent = m_consent, shared = m_shared, browser] {
        (void)consent->determine(browser, true);
        std::lock_guard guard(shared->mutex);
        shared->asking[browser] = false;
        shared->asked[browser] = true;
    }).detach();
    return Step::Skip;
}

bool Gate::asking(const QString& browser) const
{
    std::lock_guard guard(m_shared->mutex);
    const auto it = m_shared->asking.find(browser);
    return it != m_shared->asking.end() && it->second;
}

int Gate::prompts_started() const
{
    std::lock_guard guard(m_shared->mutex);
    return m_shared->prompts;
}

} // namespace platform::automation
