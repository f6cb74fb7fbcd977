// Every widget of the toolkit and every named style of the dashboard, in one window, so the
// UI layer can be looked at on its own: `build-bench/examples/widget_gallery`.

#include "gui/styles.h"
#include "ui/runtime.h"

#include <variant>

using namespace ui;
using namespace gui::styles;

namespace {

struct Pressed { int id; };
struct Toggled { bool on; };
using Msg = std::variant<Pressed, Toggled>;

struct Gallery {
    using Message = Msg;
    struct Flags { };
    bool on = true;
    int presses = 0;

    static std::pair<Gallery, Command<Msg>> make(Flags) { return { Gallery {}, Command<Msg>::none() }; }
    QString title() const { return QStringLiteral("Widget gallery"); }
    Command<Msg> update(Msg m)
    {
        if (auto* t = std::get_if<Toggled>(&m))
            on = t->on;
        else
            ++presses;
        return Command<Msg>::none();
    }

    static Element swatch(const QString& name, ContainerStyle style)
    {
        return container(text(name).size(12).font(THEME().font)).with_padding(8).width(Length::Fill()).style(std::move(style));
    }

    Element view() const
    {
        const auto& t = THEME();
        return container(
                   column({
                       text(QStringLiteral("Containers")).size(20).font(t.heading_font),
                       row({ swatch("PanelStyle", PanelStyle {}), swatch("NotificationStyle unread", NotificationStyle { false }),
                             swatch("NotificationStyle read", NotificationStyle { true }), swatch("NotificationBadge", NotificationBadge {}),
                             swatch("ChartBackground", ChartBackground {}) })
                           .with_spacing(8),
                       row({ swatch("FocusBar", FocusBar {}), swatch("DistractionBar", DistractionBar {}),
                             swatch("FocusIndicator", FocusIndicator {}), swatch("DistractionIndicator", DistractionIndicator {}),
                             swatch("TopBarStyle", TopBarStyle {}) })
                           .with_spacing(8),
                       row({ swatch("ProgressBarBackground", ProgressBarBackground {}), swatch("ProgressBarFill", ProgressBarFill {}),
                             swatch("TabIndicator", TabIndicator { true }), swatch("TabSeparator", TabSeparator {}),
                             swatch("TabBarStyle", TabBarStyle {}) })
                           .with_spacing(8),
                       text(QStringLiteral("Buttons (hover and press them)")).size(20).font(t.heading_font),
                       row({ button(text("TabButton active").font(t.font)).style(TabButton { true }).on_press(Msg(Pressed { 1 })),
                             button(text("TabButton").font(t.font)).style(TabButton { false }).on_press(Msg(Pressed { 2 })),
                             button(text("CyberpunkButton").font(t.font)).style(CyberpunkButton {}).with_padding(8).on_press(Msg(Pressed { 3 })),
                             button(text("disabled").font(t.font)).style(CyberpunkButton {}).with_padding(8),
                             button(text("TopBarButton").font(t.font)).style(TopBarButton {}).on_press(Msg(Pressed { 4 })) })
                           .with_spacing(10),
                       text(QStringLiteral("Toggler, image, spacing")).size(20).font(t.heading_font),
                       row({ toggler<Msg>(on, [](bool v) { return Toggled { v }; }).style(CyberpunkToggler {}).width(Length::Fixed(60)),
                             text(QStringLiteral("presses: %1").arg(presses)).font(t.font).color(t.text_secondary),
                             horizontal_space(), text(QStringLiteral("right-aligned by a filling space")).font(t.font) })
                           .with_spacing(10)
                           .with_align_items(Align::Center),
                   })
                       .with_spacing(12)
                       .with_padding(20))
            .width(Length::Fill())
            .height(Length::Fill())
            .style(BackgroundStyle {});
    }
    Subscription<Msg> subscription() const { return Subscription<Msg>::none(); }
};

} // namespace

int main()
{
    auto r = ui::run<Gallery>(WindowSettings { QSize(1000, 520) }, {});
    if (!r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error().debug));
        return 1;
    }
    return 0;
}
