#include "utils/key_store.h"

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace utils::key_store {

namespace {

const QString KEY_NAME = QStringLiteral("ai-service-key");

// The keychain's service name: the program's own, or a test run's (set by the test harness, so
// that no test ever reads or replaces a student's stored key).
QString initial_service()
{
    const QString for_tests = qEnvironmentVariable("ATTENTIVORE_TEST_KEYCHAIN_SERVICE");
    return for_tests.isEmpty() ? QStringLiteral("attentivore") : for_tests;
}

struct Shared {
    std::mutex mutex;
    QString service = initial_service();
    bool known = false;
    std::optional<QString> key;
    QThread* thread = nullptr;
    QObject* anchor = nullptr; // lives on the thread: what jobs are started through
};

Shared& shared()
{
    static Shared s;
    return s;
}

// What jobs are started through: an object living on the keychain's own thread, which is
// started on first use and ended with the application.
QObject* keychain_anchor()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.thread) {
        s.thread = new QThread;
        s.thread->setObjectName(QStringLiteral("keychain"));
        s.anchor = new QObject;
        s.anchor->moveToThread(s.thread);
        QObject::connect(s.thread, &QThread::finished, s.anchor, &QObject::deleteLater);
        s.thread->start();
        qAddPostRoutine([] {
            Shared& s = shared();
            std::lock_guard lock(s.mutex);
            if (s.thread) {
                s.thread->quit();
                s.thread->wait();
                delete s.thread;
                s.thread = nullptr;
                s.anchor = nullptr;
            }
        });
    }
    return s.anchor;
}

QString service_name()
{
    std::lock_guard lock(shared().mutex);
    return shared().service;
}

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QString text;
};

// One caller's wait for a job's answer; ended early when the program closes.
struct Wait {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<Outcome> outcome;
    bool cancelled = false;
};

struct Waits {
    std::mutex mutex;
    bool closing = false;
    std::vector<std::weak_ptr<Wait>> list;
};

Waits& waits()
{
    static Waits w;
    return w;
}

Failure failure(const Outcome& o)
{
    const bool unreachable = o.error == QKeychain::NoBackendAvailable || o.error == QKeychain::NotImplemented
        || o.error == QKeychain::OtherError;
    return Failure { unreachable ? Problem::Unreachable : Problem::Refused, o.error_text };
}

// Runs a job of kind J for the key on the keychain's thread (`setup` gives it what else it
// needs) and waits for it, at most `limit`. A missing entry is no failure.
template<class J, class Setup = void (*)(J&)>
std::expected<Outcome, Failure> ask(std::chrono::milliseconds limit, Setup setup = [](J&) {})
{
    if (!QCoreApplication::instance())
        return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("the keychain needs the application running") });
    if (auto closed = key_store::closed_to_tests())
        return std::unexpected(Failure { Problem::Unreachable, *closed });
    auto wait = std::make_shared<Wait>();
    {
        Waits& all = waits();
        std::lock_guard lock(all.mutex);
        if (all.closing)
            return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("closing") });
        std::erase_if(all.list, [](const std::weak_ptr<Wait>& w) { return w.expired(); });
        all.list.push_back(wait);
    }
    QObject* anchor = keychain_anchor();
    const QString service = service_name();
    QMetaObject::invokeMethod(
        anchor,
        [setup, wait, service] {
            auto* job = new J(service);
            job->setKey(KEY_NAME);
            setup(*job);
            job->setAutoDelete(true);
            job->setInsecureFallback(false); // never a plain-text copy
            QObject::connect(job, &QKeychain::Job::finished, [wait](QKeychain::Job* j) {
                Outcome o { j->error(), j->errorString(), {} };
                if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                    o.text = r->textData();
                std::lock_guard lock(wait->mutex);
                wait->outcome = std::move(o);
                wait->cv.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(wait->mutex);
    if (!wait->cv.wait_for(lock, limit, [&] { return wait->outcome || wait->cancelled; }))
        return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("the keychain did not answer within %1 seconds").arg(limit.count() / 1000.0) });
    if (!wait->outcome)
        return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("closing") });
    if (wait->outcome->error != QKeychain::NoError && wait->outcome->error != QKeychain::EntryNotFound)
        return std::unexpected(failure(*wait->outcome));
    return std::move(*wait->outcome);
}

// Keeps what the keychain now holds, for this run.
void remember(std::optional<QString> key)
{
    std::lock_guard lock(shared().mutex);
    shared().known = true;
    shared().key = std::move(key);
}

} // namespace

std::expected<std::optional<QString>, Failure> read(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(shared().mutex);
        if (shared().known)
            return shared().key;
    }
    auto o = ask<QKeychain::ReadPasswordJob>(limit);
    if (!o)
        return std::unexpected(o.error());
    std::optional<QString> key;
    if (o->error == QKeychain::NoError && !o->text.isEmpty())
        key = o->text;
    remember(key);
    return key;
}

std::optional<QString> cached()
{
    std::lock_guard lock(shared().mutex);
    return shared().key;
}

std::expected<void, Failure> write(const QString& key, std::chrono::milliseconds limit)
{
    auto o = ask<QKeychain::WritePasswordJob>(limit, [key](QKeychain::WritePasswordJob& job) { job.setTextData(key); });
    if (!o)
        return std::unexpected(o.error());
    if (o->error != QKeychain::NoError)
        return std::unexpected(failure(*o));
    remember(key);
    return {};
}

std::expected<void, Failure> remove(std::chrono::milliseconds limit)
{
    auto o = ask<QKeychain::DeletePasswordJob>(limit);
    if (!o)
        return std::unexpected(o.error());
    remember(std::nullopt);
    return {};
}

void cancel_waits()
{
    Waits& all = waits();
    std::lock_guard lock(all.mutex);
    all.closing = true;
    for (const auto& weak : all.list)
        if (auto w = weak.lock()) {
            std::lock_guard wait_lock(w->mutex);
            w->cancelled = true;
            w->cv.notify_all();
        }
    all.list.clear();
}

// Where the keychain can't be made private to a test (the login keychain on macOS), a test run
// never asks it unless the developer says so.
std::optional<QString> closed_to_tests()
{
    if (qEnvironmentVariableIsEmpty("ATTENTIVORE_TEST_KEYCHAIN_SERVICE") || qgetenv("ATTENTIVORE_TEST_KEYCHAIN_SHARED") != "1"
        || qgetenv("ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN") == "1")
        return std::nullopt;
    return QStringLiteral("tests do not use the login keychain unless ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN=1");
}

void use_service_for_tests(const QString& service)
{
    std::lock_guard lock(shared().mutex);
    shared().service = service;
    shared().known = false;
    shared().key.reset();
}

} // namespace utils::key_store
