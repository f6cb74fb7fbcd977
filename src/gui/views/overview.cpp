#include "gui/views/overview.h"

#include "gui/styles.h"
#include "gui/widgets.h"

namespace gui::views::overview {

using namespace messages::msg;
using ui::Length;

namespace {

ui::Element panel(ui::Element content)
{
    return ui::container(std::move(content)).width(Length::Fill()).with_padding(15).style(styles::PanelStyle {});
}

ui::Element labelled(const QString& label, ui::Element value)
{
    const auto& t = styles::THEME();
    return ui::column({ ui::text(label).size(16).font(t.font), std::move(value) }).with_spacing(8);
}

ui::Element representation_button(const QString& label, bool active, DataRepresentation r)
{
    return ui::button(ui::text(label).font(styles::THEME().font).center_x())
        .with_padding(5)
        .style(styles::TabButton { active })
        .on_press(Message(ChangeDataRepresentation { r }));
}

} // namespace

ui::Element view_overview(std::int64_t focused_secs, std::int64_t distracted_secs, bool monitoring,
                          const app::SessionStats& session, const DataRepresentation& data_representation,
                          float focus_pct, float distraction_pct)
{
    const auto& t = styles::THEME();

    QString word;
    ui::Color word_color;
    if (!monitoring) {
        word = QStringLiteral("INACTIVE");
        word_color = t.text;
    } else if (session.is_distracted) {
        word = QStringLiteral("DISTRACTED");
        word_color = ui::Color::rgba(0.63f, 0.31f, 0.17f, 1.0f);
    } else {
        word = QStringLiteral("FOCUSED");
        word_color = t.secondary;
    }

    ui::Element left = ui::container(
                           ui::column({
                                          panel(labelled(QStringLiteral("Focus status:"),
                                                         ui::text(word).size(26).font(t.heading_font).color(word_color))),
                                          panel(ui::row({ ui::text(QStringLiteral("Monitoring:")).size(16).font(t.font).width(Length::FillPortion(1)),
                                                          ui::toggler<Message>(monitoring, [](bool on) { return ToggleMonitoring { on }; })
                                                              .width(Length::FillPortion(1))
                                                              .with_toggler_size(20)
                                                              .style(styles::CyberpunkToggler {}) })
                                                    .with_spacing(10)),
                                          panel(labelled(QStringLiteral("Session Duration:"),
                                                         ui::text(widgets::format_duration(focused_secs + distracted_secs))
                                                             .size(20)
                                                             .font(t.heading_font))),
                                          panel(labelled(QStringLiteral("Active Task:"),
                                                         ui::text(QStringLiteral("Focus Training")).size(20).font(t.heading_font))),
                                          panel(labelled(QStringLiteral("Focus time:"),
                                                         ui::text(widgets::format_duration(focused_secs) + QStringLiteral(" (")
                                                                  + widgets::format_percent(focus_pct) + QStringLiteral("% of the total)"))
                                                             .size(20)
                                                             .font(t.heading_font))),
                                      })
                               .with_spacing(10))
                           .width(Length::FillPortion(1))
                           .with_padding(5);

    ui::Element right =
        ui::container(ui::column({
                                     panel(labelled(QStringLiteral("Data representation:"),
                                                    ui::row({ representation_button(QStringLiteral("time"), data_representation == DataRepresentation::Time,
                                                                                    DataRepresentation::Time),
                                                              representation_button(QStringLiteral("percentage"),
                                                                                    data_representation == DataRepresentation::Percentage,
                                                                                    DataRepresentation::Percentage) })
                                                        .with_spacing(10))),
                                     panel(widgets::create_chart_placeholder(focus_pct, distraction_pct)).height(Length::Fill()),
                                 })
                          .with_spacing(10))
            .width(Length::FillPortion(2))
            .with_padding(5);

    ui::Element status_bar =
        ui::container(ui::row({ ui::text(QStringLiteral("Attentivore is helping you stay on track")).size(14).font(t.font).color(t.text_secondary),
                                ui::horizontal_space(),
                                ui::button(ui::text(QStringLiteral("Reset Stats")).size(16).font(t.font).center_x())
                                    .style(styles::CyberpunkButton {})
                                    .with_padding(8)
                                    .on_press(Message(Reset {})) })
                          .with_spacing(15))
            .with_padding(12)
            .style(styles::PanelStyle {});

    return ui::container(ui::column({ ui::row({ std::move(left), std::move(right) }).with_spacing(10), std::move(status_bar) })
                             .with_spacing(10))
        .width(Length::Fill())
        .height(Length::Fill())
        .with_padding(15)
        .style(styles::TabAreaStyle {});
}

} // namespace gui::views::overview
