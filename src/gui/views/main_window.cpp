// The dashboard's view: the loading screen until start-up loading completes, then the main
// window: top bar, tab area, the active tab's content and the footer.

#include "gui/app.h"
#include "gui/styles.h"
#include "gui/views/inspect.h"
#include "gui/views/notifications.h"
#include "gui/views/helpers.h"
#include "gui/views/overview.h"
#include "gui/views/settings.h"
#include "platform/presence.h"

#include <cmath>

namespace gui::app {

using namespace messages::msg;
using ui::Length;

std::optional<ui::ImageHandle> AttentivoreGUI::icon(const char* name) const
{
    auto it = icons.find(QLatin1StringView(name));
    if (it == icons.end())
        return std::nullopt;
    return it->second;
}

// Reads the clock once per build and hands it down, so the session figures and the plan's seconds
// left in one frame are worked out for the same moment.
ui::Element AttentivoreGUI::view() const { return view_at(QDateTime::currentDateTime()); }

ui::Element AttentivoreGUI::view_at(const QDateTime& now) const
{
    // The loading screen takes no time argument; now matters only once initialized is set.
    return initialized ? main_window(now) : loading_screen();
}

ui::Element AttentivoreGUI::loading_screen() const
{
    // Only the text is rounded; the bar below uses the unrounded value. At 62.6 the text reads 63%
    // while the fill is 125.2 wide.
    const long percent = std::lround(loading_progress);
    // Progress runs on a scale of 0 to 100: two units of width per point make 100 fill the 200
    // wide track exactly. Changing the track's width means changing this factor as well.
    ui::Element bar = ui::container(views::filled(Length::Fixed(2 * loading_progress), Length::Fixed(20), styles::ProgressBarFill {}))
                          .width(Length::Fixed(200))
                          .height(Length::Fixed(20))
                          .style(styles::ProgressBarBackground {});
    return ui::container(ui::column(views::body(QStringLiteral("Loading Attentivore..."), 24), ui::text(QStringLiteral("%1%").arg(percent)).size(20),
                                    std::move(bar))
                             .spacing(20)
                             .align_items(ui::Align::Center))
        .width(Length::Fill())
        .height(Length::Fill())
        .center_x()
        .center_y()
        .style(styles::LoadingScreenBackground {});
}

namespace {

// The caller builds the fallback whether or not it is needed, and it is dropped when the handle is
// set. The image is forced into a square of px, while the fallback keeps the size its caller gave
// it.
ui::Element icon_or_text(const std::optional<ui::ImageHandle>& handle, float px, ui::Element fallback)
{
    if (handle)
        return ui::image(*handle).width(Length::Fixed(px)).height(Length::Fixed(px));
    return fallback;
}

// The content is an icon or a single symbol without words, so the name is what identifies the
// button in text.
ui::Element top_bar_button(ui::Element content, const QString& name, std::optional<Message> message)
{
    // No message: it cannot be pressed and shows its disabled look.
    return ui::button(std::move(content))
        .padding(ui::Padding(5, 15))
        .style(styles::TopBarButton {})
        .name(name)
        .on_press_maybe(std::move(message));
}

} // namespace

ui::Element AttentivoreGUI::top_bar() const
{
    // Without a logo a default-constructed handle stands in, so the 40 by 40 element stays in the
    // row and the layout does not depend on whether the logo was loaded.
    const ui::ImageHandle logo_handle = logo ? *logo : ui::ImageHandle();
    // The back arrow leaves the Settings view; the gear opens it (and closes it again).
    std::optional<Message> back;
    // Outside Settings the message stays empty, but the arrow is still placed in the row. Leaving
    // it out would shift the logo, which sits between two equal spacers with one button on either
    // side.
    if (settings_open)
        back = Message(ShowSettings { false });
    return ui::container(ui::row(top_bar_button(icon_or_text(icon("arrow-left"), 20, ui::text(QStringLiteral("\u2190")).size(20)), QStringLiteral("Back"),
                                                std::move(back)),
                                 ui::horizontal_space(),
                                 ui::container(ui::image(logo_handle).width(Length::Fixed(40)).height(Length::Fixed(40))).center_x().center_y(),
                                 ui::horizontal_space(),
                                 top_bar_button(icon_or_text(icon("cog"), 20, ui::text(QStringLiteral("\u2699")).size(20)),
                                                QStringLiteral("Settings"), Message(ShowSettings { !settings_open })))
                             .spacing(10)
                             .padding(10))
        .style(styles::TopBarStyle {});
}

// Stacks three strips: the tab buttons, a 3 high indicator under the active one, and a 1 high
// line. The indicator is a separate row, so its width portions have to agree with those of the
// buttons above it.
ui::Element AttentivoreGUI::tab_area() const
{
    struct TabInfo {
        Tab tab;
        const char* icon;
        const char* label;
    };
    // The order here is the order on screen. The index worked out for the indicator below repeats
    // it by hand, so moving or adding a tab means changing both, along with the row that places
    // tabs[0] to tabs[2].
    static constexpr TabInfo tabs[] = { { Tab::Overview, "home", "Overview" },
                                        { Tab::Inspect, "chart", "Inspect" },
                                        { Tab::Notifications, "bell", "Notifications" } };

    // Captures by reference, which is sound because the lambda is called only within this
    // function. It compares each entry with active_tab, so the look, the height and the checked
    // state all follow from that one field.
    auto tab_button = [&](const TabInfo& info) {
        const bool active = info.tab == active_tab;
        // The name repeats the badge's count in words: with three notifications it is
        // "Notifications, 3", and with none just "Notifications".
        QString name = QString::fromLatin1(info.label);
        if (info.tab == Tab::Notifications && !notifications.empty())
            name += QStringLiteral(", %1").arg(notifications.size());
        std::vector<ui::Element> content;
        content.push_back(ui::horizontal_space());
        content.push_back(icon_or_text(icon(info.icon), 16, views::body(QStringLiteral("\uF015"))));
        content.push_back(ui::space(Length::Fixed(5), Length::Shrink()));
        content.push_back(views::body(QString::fromLatin1(info.label)));
        // Both branches add one child: the badge, or an empty container of zero size. The row
        // therefore has the same number of children whether or not there are notifications.
        if (info.tab == Tab::Notifications) {
            if (!notifications.empty())
                content.push_back(ui::container(views::heading(QString::number(notifications.size()), 10).center_x().center_y())
                                      .padding(ui::Padding(4, 5, 2, 5))
                                      .center_y()
                                      .style(styles::NotificationBadge {}));
            else
                content.push_back(ui::container(ui::space(Length::Fixed(0), Length::Fixed(0))));
        }
        content.push_back(ui::horizontal_space());
        // The active tab's row is 47 high, the full height of the bar, and the others are 45. The
        // portion of 33 is the unit that the indicator below counts in.
        return ui::button(ui::row(std::move(content)).align_items(ui::Align::Center).height(Length::Fixed(active ? 47 : 45)))
            .width(Length::FillPortion(33))
            .padding(ui::Padding(15, 0))
            .style(styles::TabButton { active })
            .role(ui::Role::Tab)
            .name(name)
            .checked(active)
            .on_press(Message(ChangeTab { info.tab }));
    };
    // A function rather than a value, because the bar needs two separate elements. The fixed
    // height of 30 is set after the fill, so the line is shorter than the 47 high bar.
    auto separator = [] { return views::filled(Length::Fixed(1), Length::Fill(), styles::TabSeparator {}).height(Length::Fixed(30)); };

    const int i = active_tab == Tab::Overview ? 0 : active_tab == Tab::Inspect ? 1 : 2;
    ui::Element bar = ui::container(ui::row(tab_button(tabs[0]), separator(), tab_button(tabs[1]), separator(), tab_button(tabs[2]))
                                        .width(Length::Fill())
                                        .height(Length::Fixed(47))
                                        .spacing(0)
                                        .role(ui::Role::TabList)
                                        .name(QStringLiteral("Views")))
                          .width(Length::Fill())
                          .style(styles::TabBarStyle {});
    // Spacers before and after push the indicator under the active tab. The portions are 0, 33, 66
    // for the first tab, 33, 33, 33 for the second and 66, 33, 0 for the third. They add up to 99
    // each time, so the indicator keeps a third of the width.
    ui::Element indicator = ui::row(ui::space(Length::FillPortion(std::uint16_t(33 * i)), Length::Shrink()),
                                    views::filled(Length::Fill(), Length::Fixed(3), styles::TabIndicator { true }).width(Length::FillPortion(33)),
                                    ui::space(Length::FillPortion(std::uint16_t(33 * (2 - i))), Length::Shrink()))
                                .width(Length::Fill())
                                .spacing(0);
    ui::Element hairline = views::filled(Length::Fill(), Length::Fixed(1), styles::TabSeparator {}).width(Length::Fill());
    return ui::container(ui::column(std::move(bar), std::move(indicator), std::move(hairline)).spacing(0))
        .width(Length::Fill())
        .style(styles::TabAreaStyle {});
}

ui::Element AttentivoreGUI::footer() const
{
    const auto& t = styles::THEME();
    // Pressing a link only emits OpenUrl with the address; nothing is opened while the view is
    // being built. The icon has no words, so the name says where the link leads.
    auto link = [&](const char* icon_name, const char* fallback, const QString& name, const QString& url) {
        std::optional<Message> message;
        // A link without a target cannot be pressed.
        if (!url.isEmpty())
            message = Message(OpenUrl { url });
        return ui::button(icon_or_text(icon(icon_name), 16, ui::text(QString::fromUtf8(fallback)).size(16)))
            .style(styles::CyberpunkButton {})
            .padding(5)
            .role(ui::Role::Link)
            .name(name)
            .on_press_maybe(std::move(message));
    };
    auto small = [&](const QString& text) { return views::body(text, 14).color(t.text_secondary); };
    ui::Element links_row = ui::row(link("globe", "\U0001F310", QStringLiteral("Website"), links.website_url),
                                    link("github", "\U0001F419", QStringLiteral("Source code"), links.repository_url),
                                    link("heart", "\u2764\uFE0F", QStringLiteral("Donate"), links.donation_url))
                                .spacing(5);
    // Both outcomes below are wrapped in ui::Element to give the conditional one type. The heart
    // here is 14 high to match the credit's text, unlike the 16 of the links.
    const auto heart = icon("heart");
    ui::Element credit = ui::row(small(QStringLiteral("Made with ")),
                                 heart ? ui::Element(ui::image(*heart).width(Length::Fixed(14)).height(Length::Fixed(14)))
                                       : ui::Element(ui::text(QStringLiteral("\u2764\uFE0F")).size(14).color(t.text_secondary)),
                                 small(QStringLiteral(" by ") + links.credit_name))
                             .spacing(0);
    // The version is part of this literal and is not read from anywhere else, so it has to be
    // changed here by hand.
    return ui::container(ui::row(small(QStringLiteral("Attentivore 0.1.0 \u2713")), ui::horizontal_space(), std::move(links_row),
                                 ui::horizontal_space(), std::move(credit))
                             .padding(10)
                             .spacing(0))
        .style(styles::TabBarStyle {});
}

// Settings takes the place of both the tab area and the tab's content, while the top bar and
// footer stay. active_tab is not touched, so closing Settings shows the tab that was active
// before.
ui::Element AttentivoreGUI::main_window(const QDateTime& now) const
{
    if (settings_open) {
        // The permissions and the presence state are asked for anew each time this view is built,
        // not kept in a field. The settings are passed by address, and the values are matched to
        // fields by position.
        ui::Element content = views::settings::view_settings({ &settings, overridden_settings, views::settings::permissions_now(),
                                                                          platform::presence::in_use_now(), start_at_login, start_at_login_note,
                                                                          start_at_login_failed });
        return ui::container(ui::column(top_bar(), std::move(content), footer()).width(Length::Fill()).spacing(0))
            .width(Length::Fill())
            .height(Length::Fill())
            .style(styles::BackgroundStyle {});
    }
    ui::Element content;
    switch (active_tab) {
    case Tab::Overview: {
        // The target stays empty unless a report exists, its target is above zero and a daily
        // target is set. The null check has to come first, since the later conditions read through
        // the report.
        std::optional<views::overview::TargetProgress> target;
        if (report && report->target_ms > 0 && daily_target_set())
            target = views::overview::TargetProgress { report->today_total.focused_ms, report->target_ms };
        // Goal and minutes start out empty and zero and are filled in only when the planner holds
        // a plan. The phase and the seconds left are passed on either way.
        views::overview::PlanState plan { planner.phase(), {}, 0, planner.secs_left(now), &session_form };
        if (planner.plan()) {
            plan.goal = planner.plan()->goal;
            plan.minutes = planner.plan()->minutes;
        }
        // The verdict's parts are shown only where they apply: the reason needs a subject, and
        // what is being waited for needs monitoring to be on. The last text needs the current
        // subject and page to equal the pair it was stored for, so it disappears as soon as either
        // changes.
        const views::overview::Verdict verdict { status_subject,
                                                 status_subject.isEmpty() ? QString() : history::to_string(status_reason),
                                                 status_page,
                                                 status_site,
                                                 monitoring ? waiting_for : QString(),
                                                 overview_said_for == std::pair(status_subject, status_page) ? overview_said : QString() };
        content = views::overview::view_overview(session_figures(session, monitoring, now), monitoring, session, data_representation, study_goal,
                                                 target, plan, verdict,
                                                 views::overview::relay_line(relay_wanted, relay_state, monitoring));
        break;
    }
    case Tab::Inspect:
        // Fills InspectState by position, so the order must follow the struct. Two neighbouring
        // bools, such as confirm_erase and remark_history, could be swapped without a compile
        // error. The report is lent as a plain pointer, null while there is none, and stays owned
        // here.
        content = views::inspect::view_inspect({ report.get(), report_error, inspect_range, data_representation, confirm_erase, remark_history,
                                                 inspect_outcome, inspect_outcome_failed, exporting });
        break;
    case Tab::Notifications: content = views::notifications::view_notifications(notifications); break;
    }
    return ui::container(ui::column(top_bar(), tab_area(), std::move(content), footer()).width(Length::Fill()).spacing(0))
        .width(Length::Fill())
        .height(Length::Fill())
        .style(styles::BackgroundStyle {});
}

} // namespace gui::app
