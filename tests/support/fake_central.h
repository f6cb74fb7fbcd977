#pragma once

// A scripted Bluetooth central that records every call in order. Its connect and write can be
// made to hang, as a peripheral that never answers does; a hang ends only at the central's time
// limit or when its stop is requested, like the real central's waits.

#include "app/ble_central.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace fake {

using app::ble::PeripheralHandle;
using app::ble::WaitPolicy;
using utils::Error;

struct Log {
    std::mutex mutex;
    QStringList calls;

    void add(const QString& call)
    {
        std::lock_guard guard(mutex);
        calls << call;
    }
    QStringList all()
    {
        std::lock_guard guard(mutex);
        return calls;
    }
    void clear()
    {
        std::lock_guard guard(mutex);
        calls.clear();
    }
};

// Blocks like an unanswered request: until the policy's limit passes or its stop is requested.
inline Error hang(const WaitPolicy& policy, const QString& what)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    utils::wait_until(cv, lock, policy.stop, std::chrono::steady_clock::now() + policy.limit, [] { return false; });
    return policy.stop.stop_requested() ? Error(QStringLiteral("stopped by shutdown")) : Error(QStringLiteral("no %1 in time").arg(what));
}

class Peripheral final : public app::ble::Peripheral {
public:
    Peripheral(Log& log, std::shared_ptr<const WaitPolicy> waits, QString id, std::optional<QString> name)
        : m_log(log), m_waits(std::move(waits)), m_id(std::move(id)), m_name(std::move(name))
    {
    }

    bool connected = false;
    bool fail_connect = false, fail_discover = false, fail_write = false, fail_properties = false, fail_is_connected = false;
    bool hang_connect = false, hang_write = false;
    std::vector<app::ble::ServiceInfo> service_list { { QUuid(QStringLiteral("81dd7550-5f8f-4458-b324-266f4e61c676")),
                                                        { QUuid(QStringLiteral("ecef5e62-85d4-4e47-988a-217aa259885d")) } } };
    QList<QByteArray> written;

    std::expected<std::optional<app::ble::PeripheralProperties>, Error> properties() override
    {
        m_log.add("properties " + m_id);
        if (fail_properties)
            return std::unexpected(Error("properties failed"));
        if (m_id == "bare")
            return std::optional<app::ble::PeripheralProperties>();
        return app::ble::PeripheralProperties { m_name };
    }
    std::expected<bool, Error> is_connected() override
    {
        m_log.add("is_connected " + m_id);
        if (fail_is_connected)
            return std::unexpected(Error("is_connected failed"));
        return connected;
    }
    std::expected<void, Error> connect() override
    {
        m_log.add("connect " + m_id);
        if (hang_connect)
            return std::unexpected(hang(*m_waits, "connection"));
        if (fail_connect)
            return std::unexpected(Error("connect failed"));
        connected = true;
        return {};
    }
    std::expected<void, Error> discover_services() override
    {
        m_log.add("discover " + m_id);
        if (fail_discover)
            return std::unexpected(Error("discovery failed"));
        return {};
    }
    std::vector<app::ble::ServiceInfo> services() override { return service_list; }
    std::expected<void, Error> write(const QUuid&, const QUuid&, const QByteArray& payload) override
    {
        m_log.add("write " + m_id + " " + QString::fromLatin1(payload));
        if (hang_write)
            return std::unexpected(hang(*m_waits, "acknowledgement"));
        if (fail_write)
            return std::unexpected(Error("write failed"));
        written << payload;
        return {};
    }

private:
    Log& m_log;
    std::shared_ptr<const WaitPolicy> m_waits;
    QString m_id;
    std::optional<QString> m_name;
};

class Adapter final : public app::ble::Adapter {
public:
    explicit Adapter(Log& log) : m_log(log) {}
    std::vector<PeripheralHandle> peripherals_list;
    bool fail_scan = false, fail_list = false;

    std::expected<void, Error> start_scan() override
    {
        m_log.add("start_scan");
        if (fail_scan)
            return std::unexpected(Error("scan failed"));
        return {};
    }
    std::expected<std::vector<PeripheralHandle>, Error> peripherals() override
    {
        m_log.add("peripherals");
        if (fail_list)
            return std::unexpected(Error("listing failed"));
        return peripherals_list;
    }

private:
    Log& m_log;
};

class Central final : public app::ble::Central {
public:
    Log log;
    std::vector<std::shared_ptr<app::ble::Adapter>> adapters;
    bool fail_adapters = false;

    std::shared_ptr<app::ble::Manager> create_manager() override
    {
        log.add("create_manager");
        struct M final : app::ble::Manager {
            Central* c;
            explicit M(Central* central) : c(central) {}
            std::expected<std::vector<std::shared_ptr<app::ble::Adapter>>, Error> adapters() override
            {
                c->log.add("adapters");
                if (c->fail_adapters)
                    return std::unexpected(Error("adapters failed"));
                return c->adapters;
            }
        };
        return std::make_shared<M>(this);
    }
    bool sleep(std::chrono::milliseconds d) override
    {
        log.add(QStringLiteral("sleep %1").arg(d.count()));
        return !waits()->stop.stop_requested();
    }

    Adapter& adapter()
    {
        if (adapters.empty())
            adapters.push_back(std::make_shared<Adapter>(log));
        return static_cast<Adapter&>(*adapters.front());
    }

    std::shared_ptr<Peripheral> add(const QString& id, std::optional<QString> name)
    {
        auto p = std::make_shared<Peripheral>(log, waits(), id, std::move(name));
        adapter().peripherals_list.push_back(p);
        return p;
    }
};

} // namespace fake
