/*
 * Builds the sample rows, axis marks, shortened texts and focus chart that the window displays.
 * The functions keep no state between calls, so they can be called in any order. The two chart
 * percentages go separately to the bars, which clamp them, and through format_percent to the
 * legend and the accessible description, which print them as given. Text shortening counts UTF-16
 * units, as QString does, and takes care not to split a surrogate pair.
 */
#include "gui/widgets.h"

#include "config/page_key.h"

#include <QUrl>

#include <cmath>

#include "gui/styles.h"
#include "gui/views/helpers.h"

#include <cstdio>

namespace gui::widgets {

using namespace std::chrono_literals;
using ui::Length;

std::vector<FocusEntry> init_focus_history() { return init_focus_history(QDateTime::currentDateTime()); }

// Entries run oldest first: i = 0 is 3600 s before `now` and i = 59 is 60 s before it. Minutes 16
// to 24 and 46 to 59 are marked distracted, 23 of the 60.
std::vector<FocusEntry> init_focus_history(const QDateTime& now)
{
    std::vector<FocusEntry> history;
    history.reserve(60);
    for (int i = 0; i < 60; ++i) {
        const bool distracted = i > 45 || (i >= 16 && i <= 24);
        // A local date-time: each entry carries the UTC offset in force at its own instant.
        history.emplace_back(now.addSecs(-(3600 - 60 * i)), distracted);
    }
    return history;
}

std::vector<models::AppUsage> init_sample_data()
{
    return {
        { QStringLiteral("VS Code"), QStringLiteral("Development"), 7200s, false, true },
        { QStringLiteral("Firefox"), QStringLiteral("Web"), 2700s, false, true },
        { QStringLiteral("Spotify"), QStringLiteral("Music"), 5400s, false, false },
        { QStringLiteral("Twitter"), QStringLiteral("Social Media"), 900s, true, false },
        { QStringLiteral("YouTube"), QStringLiteral("Entertainment"), 1800s, true, false },
    };
}

std::vector<ui::widgets::Chart::Tick> duration_ticks(float largest)
{
    static constexpr int STEPS[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400 };
    // With at least 60 s to cover, a `largest` of 0 still gives an axis: step 15, marks at 0, 15,
    // 30, 45 and 60 s.
    const double top = std::max(60.0, double(largest));
    // Kept when no step fits, which happens above four days; the axis then has more than four
    // marks above 0, one for each day.
    int step = STEPS[std::size(STEPS) - 1];
    // The steps ascend, so the first that fits is the finest. For 3700 s, 900 would need five
    // marks and 1800 needs three, giving 0, 30, 60 and 90 min.
    for (int s : STEPS)
        if (std::ceil(top / s - 1e-9) <= 4) {
            step = s;
            break;
        }
    // Each step must be a whole multiple of its unit, or the integer division in the labels would
    // drop a remainder. Keep to this when adding a step.
    const int unit = step < 60 ? 1 : step < 3600 ? 60 : 3600;
    const QString name = unit == 1 ? QStringLiteral("s") : unit == 60 ? QStringLiteral("min") : QStringLiteral("h");
    const int count = int(std::ceil(top / step - 1e-9));
    std::vector<ui::widgets::Chart::Tick> out;
    for (int i = 0; i <= count; ++i)
        out.push_back({ float(i * step), QStringLiteral("%1 %2").arg(i * step / unit).arg(name) });
    return out;
}

QString shown(const QString& outside, qsizetype max)
{
    if (outside.size() <= max)
        return outside;
    // One unit is left for the "…", so the result stays within `max`.
    qsizetype cut = max - 1;
    // Never half a surrogate pair.
    if (cut > 0 && outside[cut - 1].isHighSurrogate())
        --cut;
    return outside.left(cut) + QChar(0x2026);
}

QString shown_place(const QString& place, qsizetype max)
{
    if (!place.startsWith(QLatin1String("file://")))
        return shown(place, max);
    // Decoded where that is only for reading: a control character stays encoded.
    const QUrl url(place, QUrl::StrictMode);
    // A host is put back in front as "//host", since path() leaves it out.
    const QString host = url.host();
    const QString path = (host.isEmpty() ? QString() : QStringLiteral("//") + host) + url.path(QUrl::PrettyDecoded);
    // A link that does not parse is shown as it came, cut at its end instead of its start.
    if (!url.isValid() || path.isEmpty())
        return shown(place, max);
    if (path.size() <= max)
        return path;
    qsizetype from = path.size() - (max - 1);
    // Starting on a low surrogate would leave half a pair, so the cut moves one further. The bound
    // matters when `max` is 1 and `from` equals the size.
    if (from < path.size() && path[from].isLowSurrogate())
        ++from;
    return QChar(0x2026) + path.mid(from);
}

QString site_word(const QString& subject)
{
    return config::is_folder(subject) ? QStringLiteral("folder") : QStringLiteral("site");
}

QString format_percent(float pct)
{
    // printf rounds the exact binary value, ties to even.
    char buf[64];
    // 0.25 gives "0.2" and 0.75 gives "0.8". The largest float has 39 digits before the point, so
    // the buffer is long enough.
    std::snprintf(buf, sizeof buf, "%.1f", double(pct));
    return QString::fromLatin1(buf);
}

namespace {

// The empty space above takes what the bar leaves, which keeps the bar at the bottom. With an
// inner height of 260, 45.3% becomes 117.78 and is drawn 118 high.
ui::Element bar(float pct, float inner_height, bool focus)
{
    // In whole pixels: a second that moves a bar by less than one draws nothing new.
    const float height = std::round(std::clamp(pct, 0.0f, 100.0f) / 100.0f * inner_height);
    const ui::ContainerStyle style = focus ? ui::ContainerStyle(styles::ChartFocusBar {}) : ui::ContainerStyle(styles::ChartDistractionBar {});
    return ui::column(ui::container(ui::space(Length::Fill(), Length::Fill())).width(Length::Fill()),
                      views::filled(Length::Fill(), Length::Fixed(height), style).width(Length::Fill()))
        .width(Length::Fill())
        .height(Length::Fill())
        .spacing(0);
}

ui::TextBuilder chart_text(const QString& text, float size) { return ui::text(text).size(size).font(ui::Font { styles::THEME_FONT_FAMILY }); }

ui::Element legend_entry(const QString& label, float pct, bool focus)
{
    const ui::ContainerStyle style
        = focus ? ui::ContainerStyle(styles::FocusIndicator {}) : ui::ContainerStyle(styles::DistractionIndicator {});
    return ui::row(views::filled(Length::Fixed(15), Length::Fixed(15), style), chart_text(label, 16),
                   chart_text(format_percent(pct) + QStringLiteral("%"), 16))
        .spacing(10)
        .align_items(ui::Align::Center);
}

} // namespace

ui::Element create_chart_placeholder(float focus_pct, float distraction_pct)
{
    constexpr float plot_height = 300;
    constexpr float plot_padding = 20;
    // The padding is taken off at top and bottom, leaving 260, so that a bar at 100% exactly fills
    // the plot.
    constexpr float inner_height = plot_height - 2 * plot_padding;

    ui::Element heading = ui::row(chart_text(QStringLiteral("Focus vs Distraction"), 20), ui::horizontal_space(),
                                  chart_text(QStringLiteral("Traffic rate (time spent per hour)"), 16))
                              .spacing(20);
    ui::Element plot = ui::container(ui::row(bar(focus_pct, inner_height, true), bar(distraction_pct, inner_height, false)).spacing(10))
                           .height(Length::Fixed(plot_height))
                           .padding(plot_padding)
                           .style(ui::ContainerStyle(styles::ChartBackground {}))
                           .role(ui::Role::Graphic)
                           .name(QStringLiteral("Focus vs Distraction chart"))
                           .description(QStringLiteral("Focused %1%, distracted %2%").arg(format_percent(focus_pct), format_percent(distraction_pct)));
    ui::Element legend = ui::row(legend_entry(QStringLiteral("Focused"), focus_pct, true),
                                 legend_entry(QStringLiteral("Distracted"), distraction_pct, false))
                             .spacing(40)
                             .align_items(ui::Align::Center);
    return ui::column(std::move(heading), std::move(plot), std::move(legend)).spacing(10);
}

} // namespace gui::widgets
