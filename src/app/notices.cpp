#include "app/notices.h"

#include "utils/output.h"

#include <mutex>

namespace app::notices {

namespace {

struct State {
    std::mutex mutex;
    std::vector<Notice> raised;
    std::vector<QString> details; // beside `raised`
};

State& state()
{
    static State s;
    return s;
}

QString detail_of(Notice notice)
{
    std::lock_guard guard(state().mutex);
    for (size_t i = 0; i < state().raised.size(); ++i)
        if (state().raised[i] == notice)
            return state().details[i];
    return {};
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
    case Notice::HistoryUnavailable:
        return { QStringLiteral("History Not Saved"),
                 QStringLiteral("Attentivore keeps monitoring, but this run's history is not being saved. ") + detail_of(notice) + QStringLiteral(".") };
    case Notice::HistoryMovedAside:
        return { QStringLiteral("History File Replaced"),
                 QStringLiteral("The history file could not be read, so a new one was started. The old file was kept as ")
                     + detail_of(notice) + QStringLiteral(".") };
    case Notice::ScreenshotElsewhere:
        return { QStringLiteral("Screenshot Saved Elsewhere"),
                 QStringLiteral("The screenshot file /tmp/schoolwork_check.jpg belongs to another account on this computer, so "
                                "screenshots for the AI check are saved to ")
                     + detail_of(notice) + QStringLiteral(" instead, readable by you only.") };
    }
    return {};
}

bool raise(Notice notice, const QString& detail)
{
    {
        std::lock_guard guard(state().mutex);
        for (Notice n : state().raised)
            if (n == notice)
                return false;
        state().raised.push_back(notice);
        state().details.push_back(detail);
    }
    const Text t = text(notice);
    utils::output::print_line(t.title + QStringLiteral(": ") + t.message);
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
    state().details.clear();
}

} // namespace app::notices
