#include "utils/key_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace utils::key_store {

namespace {

// Each key is kept under the service it was saved for: "ai-service-key@https://host:443".
const QString KEY_NAME = QStringLiteral("ai-service-key");
QString entry_name(const QString& origin) { return KEY_NAME + QLatin1Char('@') + origin; }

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
    std::map<QString, std::optional<QString>> known; // by origin: what the keychain holds
    QString unbound_owner; // the origin a key stored under no address belongs to
    QThread* thread = nullptr;
    QObject* anchor = nullptr; // lives on the thread: what jobs are started through
};

Shared& shared()
{
    static Shared s;
    return s;
}

// How long the program's end waits for the keychain's thread.
constexpr std::chrono::milliseconds END_LIMIT { 500 };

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
        qAddPostRoutine([] { end_keychain_thread(END_LIMIT); });
    }
    return s.anchor;
}

QString unbound_key_owner()
{
    std::lock_guard lock(shared().mutex);
    return shared().unbound_owner;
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
std::expected<Outcome, Failure> ask(const QString& entry, std::chrono::milliseconds limit, Setup setup = [](J&) {})
{
    if (!QCoreApplication::instance())
        return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("the keychain needs the application running") });
    auto wait = std::make_shared<Wait>();
    {
        Waits& all = waits();
        std::lock_guard lock(all.mutex);
        if (all.closing)
            return std::unexpected(Failure { Problem::Unreachable, QStringLiteral("closing") });
        if (auto closed = key_store::closed_to_tests())
            return std::unexpected(Failure { Problem::Unreachable, *closed });
        std::erase_if(all.list, [](const std::weak_ptr<Wait>& w) { return w.expired(); });
        all.list.push_back(wait);
    }
    QObject* anchor = keychain_anchor();
    const QString service = service_name();
    QMetaObject::invokeMethod(
        anchor,
        [setup, wait, service, entry] {
            auto* job = new J(service);
            job->setKey(entry);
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

// Keeps what the keychain now holds for a service, for this run.
void remember(const QString& origin, std::optional<QString> key)
{
    std::lock_guard lock(shared().mutex);
    shared().known[origin] = std::move(key);
}

// Stores `key` under `entry`.
std::expected<void, Failure> store(const QString& entry, const QString& key, std::chrono::milliseconds limit)
{
    auto o = ask<QKeychain::WritePasswordJob>(entry, limit, [key](QKeychain::WritePasswordJob& job) { job.setTextData(key); });
    if (!o)
        return std::unexpected(o.error());
    if (o->error != QKeychain::NoError)
        return std::unexpected(failure(*o));
    return {};
}

} // namespace

QString origin_of(const QString& base_url)
{
    const QUrl url(base_url);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1);
    return QStringLiteral("%1://%2:%3").arg(url.scheme().toLower(), url.host().toLower()).arg(port);
}

std::expected<std::optional<QString>, Failure> read(const QString& origin, std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(shared().mutex);
        if (auto it = shared().known.find(origin); it != shared().known.end())
            return it->second;
    }
    auto o = ask<QKeychain::ReadPasswordJob>(entry_name(origin), limit);
    if (!o)
        return std::unexpected(o.error());
    std::optional<QString> key;
    if (o->error == QKeychain::NoError && !o->text.isEmpty())
        key = o->text;
    if (!key && !origin.isEmpty() && origin == unbound_key_owner()) {
        // A key saved before keys were kept per service was sent to the address saved then,
        // which is this one: it moves here, once.
        auto old = ask<QKeychain::ReadPasswordJob>(KEY_NAME, limit);
        if (old && old->error == QKeychain::NoError && !old->text.isEmpty()) {
            const QString text = old->text;
            if (store(entry_name(origin), text, limit)) {
                (void)ask<QKeychain::DeletePasswordJob>(KEY_NAME, limit);
                key = text;
            }
        }
    }
    remember(origin, key);
    return key;
}

void set_unbound_key_owner(const QString& origin)
{
    std::lock_guard lock(shared().mutex);
    shared().unbound_owner = origin;
}

std::optional<QString> cached(const QString& origin)
{
    std::lock_guard lock(shared().mutex);
    auto it = shared().known.find(origin);
    return it == shared().known.end() ? std::nullopt : it->second;
}

QStringList cached_keys()
{
    std::lock_guard lock(shared().mutex);
    QStringList out;
    for (const auto& [origin, key] : shared().known)
        if (key && !key->isEmpty())
            out << *key;
    return out;
}

std::expected<void, Failure> write(const QString& origin, const QString& key, std::chrono::milliseconds limit)
{
    auto put = store(entry_name(origin), key, limit);
    if (put)
        remember(origin, key);
    return put;
}

std::expected<void, Failure> remove(const QString& origin, std::chrono::milliseconds limit)
{
    auto o = ask<QKeychain::DeletePasswordJob>(entry_name(origin), limit);
    if (!o)
        return std::unexpected(o.error());
    remember(origin, std::nullopt);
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

std::expected<void, Failure> write_unbound_for_tests(const QString& key) { return store(KEY_NAME, key, DEFAULT_LIMIT); }

// Where the keychain can't be made private to a test (the login keychain on macOS), a test run
// never asks it unless the developer says so.
std::optional<QString> closed_to_tests()
{
    if (qEnvironmentVariableIsEmpty("ATTENTIVORE_TEST_KEYCHAIN_SERVICE") || qgetenv("ATTENTIVORE_TEST_KEYCHAIN_SHARED") != "1"
        || qgetenv("ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN") == "1")
        return std::nullopt;
    return QStringLiteral("tests do not use the login keychain unless ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN=1");
}

bool end_keychain_thread(std::chrono::milliseconds limit)
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.thread)
        return true;
    s.thread->quit();
    const bool ended = s.thread->wait(QDeadlineTimer(limit.count()));
    // A job that never answers (a keychain prompt left open) keeps its thread busy: the thread is
    // then left to the process's end, and never deleted while it runs.
    if (ended)
        delete s.thread;
    s.thread = nullptr;
    s.anchor = nullptr;
    return ended;
}

void occupy_thread_for_tests(std::function<void()> work)
{
    QMetaObject::invokeMethod(keychain_anchor(), std::move(work), Qt::QueuedConnection);
}

void use_service_for_tests(const QString& service)
{
    std::lock_guard lock(shared().mutex);
    shared().service = service;
    shared().known.clear();
}

} // namespace utils::key_store
