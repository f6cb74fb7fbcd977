// Elsewhere browsers are sent no Apple events: nothing to consent to.
#include "platform/automation.h"

namespace platform::automation {

std::shared_ptr<Consent> system_consent() { return nullptr; }

} // namespace platform::automation
