// The Qt Bluetooth central lives in a module loaded with the first relay command; this is the
// program's side of it.

#include "app/ble_central.h"

#include "utils/notices.h"
#include "platform/permissions.h"
#include "utils/module.h"

namespace app::ble {

namespace {

using Make = void (*)(std::shared_ptr<Central>*, void (*)());

// Qt's discovery on a Mac says "missing permission" for any answer but a grant, "not asked yet"
// too: refused only when the system's answer (asked on the main thread) was no; until it is in,
// the scan waits.
void refused()
{
    if (platform::state(platform::Permission::Bluetooth) == platform::State::Refused)
        utils::notices::raise(utils::notices::Notice::BluetoothRefused);
}

// Without the module every relay command fails with the reason, as without an adapter.
class UnavailableManager final : public Manager {
public:
    explicit UnavailableManager(QString why) : m_why(std::move(why)) {}
    std::expected<std::vector<std::shared_ptr<Adapter>>, utils::Error> adapters() override
    {
        return std::unexpected(utils::Error(QStringLiteral("Bluetooth unavailable: ") + m_why));
    }

private:
    QString m_why;
};

class UnavailableCentral final : public Central {
public:
    explicit UnavailableCentral(QString why) : m_manager(std::make_shared<UnavailableManager>(std::move(why))) {}
    std::shared_ptr<Manager> create_manager() override { return m_manager; }
    bool sleep(std::chrono::milliseconds) override { return true; }

private:
    std::shared_ptr<Manager> m_manager;
};

} // namespace

std::shared_ptr<Central> make_qt_central(WaitPolicy waits)
{
    static const auto make = utils::module::entry(ATTENTIVORE_BLE_MODULE_NAME, ATTENTIVORE_BLE_MODULE_BUILT, "attentivore_make_qt_central");
    std::shared_ptr<Central> central;
    if (make)
        reinterpret_cast<Make>(*make)(&central, &refused);
    else
        central = std::make_shared<UnavailableCentral>(make.error());
    central->set_waits(std::move(waits));
    return central;
}

} // namespace app::ble
