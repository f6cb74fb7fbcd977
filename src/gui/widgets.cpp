#include "gui/widgets.h"

#include "gui/styles.h"

#include <cstdio>

namespace gui::widgets {

using namespace std::chrono_literals;
using ui::Length;

std::vector<FocusEntry> init_focus_history() { return init_focus_history(QDateTime::currentDateTime()); }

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

QString format_duration(std::int64_t seconds)
{
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = (seconds % 3600) / 60;
    const std::int64_t rest = seconds % 60;
    if (seconds >= 3600)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(rest);
    if (seconds % 3600 >= 60)
        return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
    return QStringLiteral("%1s").arg(rest);
}

QString format_percent(float pct)
{
    // printf rounds the exact binary value, ties to even.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", double(pct));
    return QString::fromLatin1(buf);
}

namespace {

ui::Element bar(float pct, float inner_height, bool focus)
{
    const float height = pct / 100.0f * inner_height;
    const ui::ContainerStyle style = focus ? ui::ContainerStyle(styles::FocusBar {}) : ui::ContainerStyle(styles::DistractionBar {});
    ui::Element filled = ui::container(ui::space(Length::Fill(), Length::Fixed(height))).width(Length::Fill()).style(style);
    return ui::column({
                          ui::container(ui::space(Length::Fill(), Length::Fill())).width(Length::Fill()),
                          std::move(filled),
                      })
        .width(Length::Fill())
        .height(Length::Fill())
        .with_spacing(0);
}

ui::Element legend_entry(const QString& label, float pct, bool focus)
{
    const ui::Font chart_font { styles::THEME_FONT_FAMILY };
    const ui::ContainerStyle style
        = focus ? ui::ContainerStyle(styles::FocusIndicator {}) : ui::ContainerStyle(styles::DistractionIndicator {});
    ui::Element swatch = ui::container(ui::space(Length::Fixed(15), Length::Fixed(15))).style(style);
    return ui::row({
                       std::move(swatch),
                       ui::text(label).size(16).font(chart_font),
                       ui::text(format_percent(pct) + QStringLiteral("%")).size(16).font(chart_font),
                   })
        .with_spacing(10)
        .with_align_items(ui::Align::Center);
}

} // namespace

ui::Element create_chart_placeholder(float focus_pct, float distraction_pct)
{
    constexpr float plot_height = 300;
    constexpr float plot_padding = 20;
    constexpr float inner_height = plot_height - 2 * plot_padding;
    const ui::Font chart_font { styles::THEME_FONT_FAMILY };

    ui::Element heading = ui::row({
                                      ui::text(QStringLiteral("Focus vs Distraction")).size(20).font(chart_font),
                                      ui::horizontal_space(),
                                      ui::text(QStringLiteral("Traffic rate (time spent per hour)")).size(16).font(chart_font),
                                  })
                              .with_spacing(20);

    ui::Element plot = ui::container(ui::row({ bar(focus_pct, inner_height, true), bar(distraction_pct, inner_height, false) })
                                         .with_spacing(10))
                           .height(Length::Fixed(plot_height))
                           .with_padding(plot_padding)
                           .style(ui::ContainerStyle(styles::ChartBackground {}));

    ui::Element legend = ui::row({ legend_entry(QStringLiteral("Focused"), focus_pct, true),
                                   legend_entry(QStringLiteral("Distracted"), distraction_pct, false) })
                             .with_spacing(40)
                             .with_align_items(ui::Align::Center);

    return ui::column({ std::move(heading), std::move(plot), std::move(legend) }).with_spacing(10);
}

} // namespace gui::widgets
