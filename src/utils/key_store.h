#pragma once

// The AI service's key in the system's keychain (the login keychain on macOS, the Secret
// Service or KWallet elsewhere). The key is never written to a file of ours, logged or shown.
// Every keychain job runs on one thread of its own; callers on any other thread wait for the
// answer, at most `limit`.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <expected>
#include <optional>

namespace utils::key_store {

inline constexpr std::chrono::milliseconds DEFAULT_LIMIT { 5000 };

enum class Problem {
    Unreachable, // no keychain service here (or it did not answer in time)
    Refused,     // the service is there but would not do it
};

struct Failure {
    Problem problem = Problem::Unreachable;
    QString detail; // the service's words, for the Settings view; never the key
};

// Keys are kept per service, under the origin of the address they were saved for
// ("https://api.example.com:443"), and are only ever sent there.
QString origin_of(const QString& base_url);

// The key stored for a service; none when the keychain holds none. The first answer is kept for
// the run.
std::expected<std::optional<QString>, Failure> read(const QString& origin, std::chrono::milliseconds limit = DEFAULT_LIMIT);
// What the last read for a service found, without asking the keychain.
std::optional<QString> cached(const QString& origin);
// Every key this run has seen in the keychain, for redaction.
QStringList cached_keys();

// A key saved before keys were kept per service (under no address) was sent to the address the
// student had saved then. It belongs to that service alone, `origin`, and moves to it the first
// time the key of that service is read; it is never sent anywhere else. Set at start-up, from the
// settings file as it was found; empty: it moves nowhere.
void set_unbound_key_owner(const QString& origin);

std::expected<void, Failure> write(const QString& origin, const QString& key, std::chrono::milliseconds limit = DEFAULT_LIMIT);
std::expected<void, Failure> remove(const QString& origin, std::chrono::milliseconds limit = DEFAULT_LIMIT);

// Ends every wait under way and every later one at once, with Unreachable ("closing"): the
// program is closing.
void cancel_waits();

// Ends the keychain's thread when the program ends, waiting at most `limit` (a job may hang on a
// prompt left open); false when it was left running.
bool end_keychain_thread(std::chrono::milliseconds limit);

// Tests: runs `work` on the keychain's thread, as a job that does not answer would.
void occupy_thread_for_tests(std::function<void()> work);

// Tests: the keychain's service name (each test its own), and forget the kept answer. A test run
// names its service in ATTENTIVORE_TEST_KEYCHAIN_SERVICE; where the keychain is the user's own
// (ATTENTIVORE_TEST_KEYCHAIN_SHARED=1, set by the build on macOS) it is then never asked unless
// ATTENTIVORE_TEST_USE_LOGIN_KEYCHAIN=1.
void use_service_for_tests(const QString& service);
// Tests: stores `key` the way earlier versions did, under no address.
std::expected<void, Failure> write_unbound_for_tests(const QString& key);
// Why this test run may not use the keychain; none when it may.
std::optional<QString> closed_to_tests();

} // namespace utils::key_store
