// Start-up loading: the logo, the icons, then the two faces of the theme's font; the loading
// screen's bar follows it until the dashboard is ready.

#include "config/settings.h"
#include "gui/app.h"
#include "gui/resources.h"
#include "gui/styles.h"
#include "utils/output.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace gui::app {

using namespace messages::msg;
using ::utils::output::print_line;
using ::utils::output::quoted;

namespace {

// How far the loading bar is at each step, in per cent: started, the logo loaded, every icon
// loaded (each takes an equal share of the way there), the regular face, and done.
constexpr float STARTED = 10;
constexpr float LOGO_LOADED = 33;
constexpr float ICONS_LOADED = 50;
constexpr float REGULAR_FACE_LOADED = 75;
constexpr float LOADED = 100;
constexpr float PER_ICON = (ICONS_LOADED - LOGO_LOADED) / float(std::size(ICONS));
// The icon whose load moves on to the fonts.
constexpr std::size_t LAST_ICON = std::size(ICONS) - 1;

} // namespace

Command AttentivoreGUI::font_command(QString path)
{
    return Command::on_main([path = std::move(path)]() -> Message {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0) {
            // A stand-in face registered under another family name still serves the theme's family.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty() && !families.contains(styles::THEME_FONT_FAMILY))
                QFont::insertSubstitution(styles::THEME_FONT_FAMILY, families.first());
        }
        return FontLoaded { messages::FontOutcome { id >= 0 } };
    });
}

// The font-loading command for one face, or nothing (and the error line) when its file cannot
// be opened.
std::optional<Command> AttentivoreGUI::load_font(const QString& relative, const char* face)
{
    const QString path = resources::resolve_resource_path(relative);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The toolkit reads the face from the file itself: handed over as bytes, the whole file
        // would stay on the heap for as long as the face is registered, where the file's pages
        // are only read in as glyphs are drawn and are shared with every other reader.
        return font_command(path);
    }
    print_line(QStringLiteral("Error loading %1 font from ").arg(QLatin1StringView(face)) + quoted(path) + QStringLiteral(": ")
               + file.errorString());
    return std::nullopt;
}

Command AttentivoreGUI::bold_step()
{
    if (auto command = load_font(BOLD_FONT_PATH, "bold"))
        return std::move(*command);
    loading_progress = LOADED;
    return Command::done(InitializeComplete {});
}

Command AttentivoreGUI::fonts_step()
{
    loading_progress = ICONS_LOADED;
    print_line(QStringLiteral("All icons loaded, proceeding to fonts"));
    if (auto command = load_font(REGULAR_FONT_PATH, "regular"))
        return std::move(*command);
    loading_progress = REGULAR_FACE_LOADED;
    return bold_step();
}

Command AttentivoreGUI::on(StartLoading)
{
    loading_progress = STARTED;
    return Command::perform([] { return Message(ImageLoaded { resources::load_logo() }); });
}

Command AttentivoreGUI::on(ImageLoaded m)
{
    if (!m.result.is_ok()) {
        print_line(QStringLiteral("Failed to load logo: ") + m.result.debug());
    } else {
        logo = m.result.handle();
        print_line(QStringLiteral("Logo loaded successfully"));
    }
    loading_progress = LOGO_LOADED;
    constexpr std::size_t count = std::size(ICONS);
    print_line(QStringLiteral("Starting to load %1 icons").arg(count));
    std::vector<Command> tasks;
    for (std::size_t i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(ICONS[i].name);
        const QString path = QString::fromLatin1(ICONS[i].path);
        print_line(QStringLiteral("Scheduling icon load #%1: %2 from path: %3").arg(i).arg(name, path));
        icons.insert_or_assign(name, std::nullopt);
        tasks.push_back(Command::perform([path, i] { return Message(resources::load_svg_icon(path, i)); }));
    }
    return Command::batch(std::move(tasks));
}

Command AttentivoreGUI::on(IconLoaded m)
{
    const QString name = m.index < std::size(ICONS) ? QString::fromLatin1(ICONS[m.index].name) : QString();
    if (!m.result.is_ok()) {
        print_line(QStringLiteral("Failed to load icon #%1 (%2): %3").arg(m.index).arg(name, m.result.debug()));
    } else {
        print_line(QStringLiteral("Icon #%1 (%2) loaded successfully").arg(m.index).arg(name));
        if (!name.isEmpty())
            icons.insert_or_assign(name, m.result.handle());
    }
    if (m.index == LAST_ICON)
        return fonts_step();
    loading_progress = LOGO_LOADED + float(m.index) * PER_ICON;
    return Command::none();
}

Command AttentivoreGUI::on(FontLoaded)
{
    if (loading_progress >= REGULAR_FACE_LOADED) {
        loading_progress = LOADED;
        return Command::done(InitializeComplete {});
    }
    loading_progress = REGULAR_FACE_LOADED;
    return bold_step();
}

Command AttentivoreGUI::on(InitializeComplete)
{
    initialized = true;
    print_line(QStringLiteral("Application fully loaded!"));
    std::vector<Command> next;
    if (daily_target_set())
        next.push_back(load_report());
    // Monitoring as the student chose it to start.
    if (config::settings::start_monitoring() && !monitoring)
        next.push_back(Command::done(ToggleMonitoring { true }));
    return Command::batch(std::move(next));
}

} // namespace gui::app
