#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace gui::models::notification {

enum class NotificationType { Achievement = 0, Warning = 1, Info = 2, Tip = 3 };

// What a notification offers besides dismissing it.
enum class NotificationAction {
    None,
    OpenUrl,      // `action_url`: a page of the system's settings
    Restart,      // start Attentivore again
    OpenSettings, // the Settings view
    SetUp,        // the short set-up of a first run
};

QString to_string(NotificationType type);

// One event worth telling the user.
struct Notification {
    QUuid id;
    QDateTime timestamp; // local time, carrying the UTC offset in force when it was made
    QString title;
    QString message;
    bool read = false;
    NotificationType notification_type = NotificationType::Info;
    // The order of making within this run: two records made in the same millisecond still
    // have an order. Not part of the record's identity.
    std::uint64_t sequence = 0;
    // A status change to a distraction can be corrected: what it was about (a site's host or an
    // application's name), empty when there is nothing to correct; `corrected` once done.
    QString correctable;
    bool correctable_site = false;
    QString correctable_page; // the page's key, when a page was read
    QString corrected_as;     // what the correction listed
    bool corrected = false;
    NotificationAction action = NotificationAction::None;
    QString action_url;

    // The one way records are made: a fresh version-4 id, the current local time, unread.
    // (Named `make` because `new` is reserved in C++.)
    static Notification make(QString title, QString message, NotificationType type);

    // Two records are the same notification when their ids are equal.
    bool operator==(const Notification& other) const { return id == other.id; }

    // Newest first: the later timestamp, then the later making.
    static bool newer(const Notification& a, const Notification& b);
};

} // namespace gui::models::notification

namespace gui::models {
using notification::Notification;
using notification::NotificationType;
}
