#include "gui/views/inspect.h"

#include "gui/styles.h"

namespace gui::views::inspect {

using ui::Length;

ui::Element view_inspect()
{
    const auto& t = styles::THEME();
    return ui::container(ui::column({
                                        ui::text(QStringLiteral("Inspect traffic")).size(20).font(t.heading_font).color(t.text),
                                        ui::text(QStringLiteral("This tab will display detailed usage statistics and charts."))
                                            .font(t.font)
                                            .color(t.text_secondary),
                                    })
                             .width(Length::Fill())
                             .height(Length::Fill())
                             .with_padding(20)
                             .with_spacing(10)
                             .with_align_items(ui::Align::Center))
        .width(Length::Fill())
        .height(Length::Fill())
        .center_x()
        .center_y()
        .style(styles::PanelStyle {});
}

} // namespace gui::views::inspect
