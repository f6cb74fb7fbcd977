#pragma once

#include "utils/output.h"

#include "gui/models/app_usage.h"
#include "ui/element.h"

#include <QDateTime>

#include <cstdint>
#include <utility>
#include <vector>

namespace gui::widgets {

// One entry of the focus history: a local time and whether the user was distracted then.
using FocusEntry = std::pair<QDateTime, bool>;

// Sixty entries one minute apart, from one hour ago to one minute ago.
std::vector<FocusEntry> init_focus_history();
std::vector<FocusEntry> init_focus_history(const QDateTime& now);

// The five seeded usage rows.
std::vector<models::AppUsage> init_sample_data();

using utils::output::format_duration;

// The marks of a time axis whose largest value is `largest` seconds (a minute at least): 0 and
// even steps of round seconds, minutes or hours (1, 2, 5, 10, 15, 30 s; 1 … 30 min; 1 … 24 h),
// at most four above 0, the last at or above `largest`; each labelled in its step's unit, so that
// no two labels are the same.
std::vector<ui::widgets::Chart::Tick> duration_ticks(float largest);

// Text from outside (an application name, a host, a page, a goal) as the window shows it: at
// most `max` characters, the rest given as "…". What is printed keeps the whole text.
inline constexpr qsizetype SHOWN_MAX = 120;
QString shown(const QString& outside, qsizetype max = SHOWN_MAX);
// What a verdict is about (a host, a page's key, an application) as `shown`; a local file or
// folder by its path as the student knows it ("/home/me/Lecture 3.pdf"), cut at its start so
// that the file's name stays.
QString shown_place(const QString& place, qsizetype max = SHOWN_MAX);
// "site" or, for a folder of local files, "folder": what a correction's wider scope is called.
QString site_word(const QString& subject);

// A share in per cent with one decimal, rounded half to even ("45.3").
QString format_percent(float pct);

// The focus-versus-distraction bar chart with its heading and legend.
ui::Element create_chart_placeholder(float focus_pct, float distraction_pct);

} // namespace gui::widgets
