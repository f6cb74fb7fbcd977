#include "gui/views/inspect.h"

#include "gui/styles.h"
#include "gui/views/helpers.h"

namespace gui::views::inspect {

using ui::Length;

ui::Element view_inspect()
{
    const auto& t = styles::THEME();
    return ui::container(ui::column(heading(QStringLiteral("Inspect traffic"), 20).color(t.text).center_x(),
                                    body(QStringLiteral("This tab will display detailed usage statistics and charts.")).color(t.text_secondary).center_x())
                             .width(Length::Fill())
                             .height(Length::Fill())
                             .padding(20)
                             .spacing(10)
                             .align_items(ui::Align::Center))
        .width(Length::Fill())
        .height(Length::Fill())
        .center_x()
        .center_y()
        .style(styles::PanelStyle {});
}

} // namespace gui::views::inspect
