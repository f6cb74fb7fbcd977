#include "gui/views/overview.h"

#include "gui/styles.h"
#include "gui/views/helpers.h"
#include "gui/widgets.h"

namespace gui::views::overview {

using namespace messages::msg;
using ui::Length;

namespace {

ui::ContainerBuilder panel(ui::Element content)
{
    return ui::container(std::move(content)).width(Length::Fill()).padding(15).style(styles::PanelStyle {});
}

// A label above its value.
ui::Element labelled(const QString& label, ui::Element value) { return ui::column(body(label), std::move(value)).spacing(8); }

ui::Element representation_button(const QString& label, DataRepresentation r, DataRepresentation current)
{
    return ui::button(body(label).center_x())
        .padding(5)
        .style(styles::TabButton { r == current })
        .on_press(Message(ChangeDataRepresentation { r }));
}

ui::Element status_word(bool monitoring, bool distracted, bool away)
{
    const auto& t = styles::THEME();
    if (!monitoring)
        return heading(QStringLiteral("INACTIVE"), 26).color(t.text);
    if (away)
        return heading(QStringLiteral("AWAY"), 26).color(t.text_secondary);
    if (distracted)
        return heading(QStringLiteral("DISTRACTED"), 26).color(ui::Color::rgba(0.63f, 0.31f, 0.17f, 1.0f));
    return heading(QStringLiteral("FOCUSED"), 26).color(t.secondary);
}

} // namespace

namespace {

// Today's focused time against the target, with a bar that fills in the focus colour.
ui::Element target_panel(const TargetProgress& t)
{
    using widgets::format_duration;
    const std::int64_t done = std::clamp<std::int64_t>(t.target_ms > 0 ? t.focused_ms * 1000 / t.target_ms : 0, 0, 1000);
    const Length filled_part = Length::FillPortion(std::uint16_t(done)), rest = Length::FillPortion(std::uint16_t(1000 - done));
    ui::Element bar = ui::row(filled(filled_part, Length::Fixed(8), styles::FocusBar {}).width(filled_part),
                              filled(rest, Length::Fixed(8), styles::ProgressBarBackground {}).width(rest))
                          .width(Length::Fill());
    return ui::column(body(QStringLiteral("Today's focus:")),
                      heading(format_duration(t.focused_ms / 1000) + QStringLiteral(" of ") + format_duration(t.target_ms / 1000), 20),
                      std::move(bar))
        .spacing(8);
}

} // namespace

ui::Element view_overview(const app::SessionFigures& f, bool monitoring, const app::SessionStats& session,
                          DataRepresentation data_representation, const QString& goal, const std::optional<TargetProgress>& target)
{
    using widgets::format_duration;
    const QString focus_time = format_duration(f.focused_secs) + QStringLiteral(" (") + widgets::format_percent(f.focus_pct)
        + QStringLiteral("% of the total)");
    auto monitoring_switch = ui::toggler<Message>(monitoring, [](bool on) { return ToggleMonitoring { on }; })
                                 .width(Length::FillPortion(1))
                                 .size(20)
                                 .style(styles::CyberpunkToggler {});

    std::vector<ui::Element> panels;
    panels.push_back(panel(labelled(QStringLiteral("Focus status:"), status_word(monitoring, session.is_distracted, session.is_away))));
    panels.push_back(panel(ui::row(body(QStringLiteral("Monitoring:")).width(Length::FillPortion(1)), std::move(monitoring_switch)).spacing(10)));
    panels.push_back(panel(labelled(QStringLiteral("Session Duration:"), heading(format_duration(f.focused_secs + f.distracted_secs), 20))));
    panels.push_back(panel(labelled(QStringLiteral("Active Task:"), heading(goal.isEmpty() ? QStringLiteral("Focus Training") : goal, 20))));
    panels.push_back(panel(labelled(QStringLiteral("Focus time:"), heading(focus_time, 20))));
    if (target)
        panels.push_back(panel(target_panel(*target)));
    ui::Element left = ui::container(ui::column(std::move(panels)).spacing(10))
                           .width(Length::FillPortion(1))
                           .padding(5);

    ui::Element representation = ui::row(representation_button(QStringLiteral("time"), DataRepresentation::Time, data_representation),
                                         representation_button(QStringLiteral("percentage"), DataRepresentation::Percentage,
                                                               data_representation))
                                     .spacing(10);
    ui::Element right = ui::container(ui::column(panel(labelled(QStringLiteral("Data representation:"), std::move(representation))),
                                                 panel(widgets::create_chart_placeholder(f.focus_pct, f.distraction_pct))
                                                     .height(Length::Fill()))
                                          .spacing(10))
                            .width(Length::FillPortion(2))
                            .padding(5);

    ui::Element status_bar = ui::container(ui::row(body(QStringLiteral("Attentivore is helping you stay on track"), 14)
                                                       .color(styles::THEME().text_secondary),
                                                   ui::horizontal_space(),
                                                   ui::button(body(QStringLiteral("Reset Stats")).center_x())
                                                       .style(styles::CyberpunkButton {})
                                                       .padding(8)
                                                       .on_press(Message(Reset {})))
                                             .spacing(15))
                                 .padding(12)
                                 .style(styles::PanelStyle {});

    // The column grows downwards; when it outgrows the tab, it scrolls.
    return ui::container(scroller(ui::column(ui::row(std::move(left), std::move(right)).spacing(10), std::move(status_bar)).spacing(10)))
        .width(Length::Fill())
        .height(Length::Fill())
        .padding(15)
        .style(styles::TabAreaStyle {});
}

} // namespace gui::views::overview
