// Every widget of the toolkit and every named style of the dashboard, in one window, so the
// UI layer can be looked at on its own: `build-bench/examples/widget_gallery`.

#include "gui/styles.h"
#include "ui/runtime.h"

#include <variant>

using namespace ui;
using namespace gui::styles;

namespace {

// The id tells the buttons apart in the message, but update() counts each press alike.
struct Pressed { int id; };
// Holds the state asked for, not a request to flip, so handling it twice does no harm.
struct Toggled { bool on; };
using Msg = std::variant<Pressed, Toggled>;
} // namespace

// Has to stand outside the unnamed namespace and ahead of Gallery, whose widgets carry Msg.
template<>
struct ui::is_message<Msg> : std::true_type { };

namespace {

// The program that ui::run drives. A widget's message goes to update(), which changes on or
// presses, and view() builds the tree anew from these two; no other state is kept here.
struct Gallery {
    using Message = Msg;
    struct Flags { };
    bool on = true;
    int presses = 0;

    static std::pair<Gallery, Command<Msg>> make(Flags) { return { Gallery {}, Command<Msg>::none() }; }
    QString title() const { return QStringLiteral("Widget gallery"); }
    Command<Msg> update(Msg m)
    {
        // With two alternatives in Msg, the else branch means Pressed. A third one would be
        // counted as a press too unless it gets a branch of its own.
        if (auto* t = std::get_if<Toggled>(&m))
            on = t->on;
        else
            ++presses;
        return Command<Msg>::none();
    }

    // The label sits inside the container it names, so the style is seen behind its own name. The
    // filling width lets the swatches of a row share the space.
    static Element swatch(const QString& name, ContainerStyle style)
    {
        return container(text(name).size(12).font(THEME().font)).padding(8).width(Length::Fill()).style(std::move(style));
    }

    Element view() const
    {
        const auto& t = THEME();
        // Both helpers read their text as Latin-1, so a character outside it, such as the long
        // dash in the lines below, needs a QStringLiteral instead.
        auto heading = [&](const char* s) { return text(QString::fromLatin1(s)).size(20).font(t.heading_font); };
        auto label = [&](const char* s) { return text(QString::fromLatin1(s)).font(t.font); };
        std::vector<Element> items;
        // Twelve lines are sure to overflow the 140-pixel scrollable: their padding alone takes 12
        // × 12 = 144 pixels and the 11 gaps of 6 another 66, before any text. With fewer or
        // smaller lines there might be nothing to scroll.
        for (int i = 0; i < 12; ++i)
            items.push_back(container(text(QStringLiteral("Scrolled line %1 — a longer text that wraps at the width it is given").arg(i))
                                          .font(t.font))
                                .padding(6)
                                .width(Length::Fill())
                                .style(PanelStyle {}));
        // The button labelled "disabled" is the one without on_press, which is what disables it.
        // The toggler is drawn from on and its lambda wraps the new value in Toggled, so it
        // changes its look once update() has stored that value. items is moved into the scrollable
        // and is not to be used after that.
        return container(
                   column(heading("Containers"),
                          row(swatch("PanelStyle", PanelStyle {}), swatch("NotificationStyle unread", NotificationStyle { false }),
                              swatch("NotificationStyle read", NotificationStyle { true }), swatch("NotificationBadge", NotificationBadge {}),
                              swatch("ChartBackground", ChartBackground {}))
                              .spacing(8),
                          row(swatch("FocusBar", FocusBar {}), swatch("DistractionBar", DistractionBar {}), swatch("FocusIndicator", FocusIndicator {}),
                              swatch("DistractionIndicator", DistractionIndicator {}), swatch("TopBarStyle", TopBarStyle {}))
                              .spacing(8),
                          row(swatch("ProgressBarBackground", ProgressBarBackground {}), swatch("ProgressBarFill", ProgressBarFill {}),
                              swatch("TabIndicator", TabIndicator { true }), swatch("TabSeparator", TabSeparator {}),
                              swatch("TabBarStyle", TabBarStyle {}))
                              .spacing(8),
                          heading("Buttons (hover and press them)"),
                          row(button(label("TabButton active")).style(TabButton { true }).on_press(Msg(Pressed { 1 })),
                              button(label("TabButton")).style(TabButton { false }).on_press(Msg(Pressed { 2 })),
                              button(label("CyberpunkButton")).style(CyberpunkButton {}).padding(8).on_press(Msg(Pressed { 3 })),
                              button(label("disabled")).style(CyberpunkButton {}).padding(8),
                              button(label("TopBarButton")).style(TopBarButton {}).on_press(Msg(Pressed { 4 })))
                              .spacing(10),
                          heading("Toggler, image, spacing"),
                          row(toggler<Msg>(on, [](bool v) { return Toggled { v }; }).style(CyberpunkToggler {}).width(Length::Fixed(60)),
                              text(QStringLiteral("presses: %1").arg(presses)).font(t.font).color(t.text_secondary), horizontal_space(),
                              label("right-aligned by a filling space"))
                              .spacing(10)
                              .align_items(Align::Center),
                          heading("Scrollable (wheel or drag the bar)"),
                          scrollable(column(std::move(items)).spacing(6)).style(Scrollbar {}).height(Length::Fixed(140)))
                       .spacing(12)
                       .padding(20))
            .width(Length::Fill())
            .height(Length::Fill())
            .style(BackgroundStyle {});
    }
    // Nothing arrives from timers or other sources, so the state changes through the widgets
    // alone.
    Subscription<Msg> subscription() const { return Subscription<Msg>::none(); }
};

} // namespace

int main()
{
    // The empty braces are Gallery::Flags, which make() ignores. A failed run comes back as an
    // error value, which is printed and turned into exit code 1.
    auto r = ui::run<Gallery>(WindowSettings { QSize(1000, 720) }, {});
    if (!r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error().debug));
        return 1;
    }
    return 0;
}
