/*
 * Keeps one application's usage as a plain value; equality compares all five fields, so a
 * nanosecond's difference makes two records unequal.
 */
#pragma once

#include <QString>

#include <chrono>

namespace gui::models::app_usage {

// One row of per-application usage.
struct AppUsage {
    QString name;
    QString category;
    std::chrono::nanoseconds time_spent { 0 };
    bool is_distracting = false;
    bool is_productive = false;

    bool operator==(const AppUsage&) const = default;
};

} // namespace gui::models::app_usage

namespace gui::models {
using app_usage::AppUsage;
}
