#include "app/notices.h"

#include "utils/output.h"

#include <mutex>

namespace app::notices {

namespace {

struct State {
    std::mutex mutex;
    std::vector<Notice> raised;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

Text text(Notice notice)
{
    switch (notice) {
    case Notice::BluetoothRefused:
        return { QStringLiteral("Bluetooth Not Allowed"),
                 QStringLiteral("The light stays as it is until Attentivore may use Bluetooth: allow it in System Settings → "
                                "Privacy & Security → Bluetooth.") };
    case Notice::AutomationRefused:
        return { QStringLiteral("Automation Not Allowed"),
                 QStringLiteral("Attentivore cannot see which app or page is in front until it may control System Events and "
                                "your browser: allow it in System Settings → Privacy & Security → Automation.") };
    }
    return {};
}

bool raise(Notice notice)
{
    {
        std::lock_guard guard(state().mutex);
        for (Notice n : state().raised)
            if (n == notice)
                return false;
        state().raised.push_back(notice);
    }
    const Text t = text(notice);
    utils::output::print_error_line(t.title + QStringLiteral(": ") + t.message);
    return true;
}

bool raised(Notice notice)
{
    std::lock_guard guard(state().mutex);
    for (Notice n : state().raised)
        if (n == notice)
            return true;
    return false;
}

std::vector<Notice> all_raised()
{
    std::lock_guard guard(state().mutex);
    return state().raised;
}

void reset_for_tests()
{
    std::lock_guard guard(state().mutex);
    state().raised.clear();
}

} // namespace app::notices
