#include "app/classify.h"

#include "config/constants.h"
#include "config/page_key.h"
#include "platform/front_app.h"

#include <QUrl>

namespace app::monitor {

namespace {

// Whether a page's host is one of the sites or below one of them ("www.moodle.org" is below
// "moodle.org"), both in the one form hosts are compared in, however they were written.
bool on_sites(const std::optional<QString>& host, const QStringList& sites)
{
    if (!host)
        return false;
    for (const QString& site : sites)
        if (const auto entry = config::entry_host(site); entry && config::on_site(*host, *entry))
            return true;
    return false;
}

// Whether a local file (its key) is in one of the folders of a list.
bool in_folders(const QString& file, const QStringList& entries)
{
    for (const QString& entry : entries)
        if (const auto folder = config::entry_folder(entry); folder && config::in_folder(file, *folder))
            return true;
    return false;
}

} // namespace

QString browser_name(const utils::system::FrontApp& app)
{
    // The lists hold the names students see, which are not always the process's: each of the
    // application's names is looked up. A browser is asked by the name its script knows it by.
    for (const QString& n : app.names)
        if (config::constants::BROWSER_APPS.contains(QStringView(n)))
            return n;
    return {};
}

bool built_in_focus(const utils::system::FrontApp& app)
{
    return app.in(config::constants::ALLOWED_APPS) || app.in(config::constants::STUDY_TOOL_APPS)
        || (platform::name_system() == platform::NameSystem::Linux && app.in(config::constants::LINUX_FOCUS_APPS));
}

std::optional<QString> url_host(const QString& text)
{
    const QUrl url(config::inner_address(text), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url.host();
}

Classified classify(const utils::system::FrontApp& app, const QString& browser, const std::optional<QString>& url,
                    const config::settings_file::Values& mine, bool private_files)
{
    using history::Reason;
    Classified c;
    if (!browser.isEmpty()) {
        if (!url) {
            c.reason = Reason::Failure;
            c.rule = Rule::NoPage;
            return c;
        }
        c.host = url_host(*url).value_or(QString());
        // The browser's own pages (a new tab, its settings, an extension's page) are schoolwork,
        // as the AI is told: no screenshot, no request.
        if (platform::is_browser_own_page(*url)) {
            c.distracted = false;
            c.reason = Reason::OwnPage;
            c.rule = Rule::BrowserOwn;
            return c;
        }
        const std::optional<QString> site = config::address_host(*url);
        c.page = config::page_key(*url).value_or(QString());
        const bool listed_page = !c.page.isEmpty() && mine.distracting_pages.contains(c.page);
        const bool study_page = !c.page.isEmpty() && mine.study_pages.contains(c.page);
        // A local file's folder is its site.
        const std::optional<QString> folder = config::file_folder(*url);
        if (folder)
            c.host = *folder;
        const auto on = [&](const QStringList& sites) { return folder ? in_folders(c.page, sites) : on_sites(site, sites); };
        // Pages that always distract, sites that always distract, study pages, study sites,
        // sites never to capture; then the built-in list and the AI.
        if (listed_page || on(mine.distracting_sites)) {
            c.reason = Reason::Yours;
            c.rule = Rule::YourDistraction;
        } else if (study_page || on(mine.study_sites)) {
            c.distracted = false;
            c.reason = Reason::Yours;
            c.rule = Rule::YourStudy;
        } else if (on(mine.never_screenshot)) {
            c.reason = Reason::Yours;
            c.rule = Rule::NeverScreenshot;
        } else if (folder && private_files) {
            c.distracted = false;
            c.reason = Reason::LocalFile;
            c.rule = Rule::PrivateFile;
        } else if (config::constants::is_educational_url(*url)) {
            c.distracted = false;
            c.reason = Reason::EducationalList;
            c.rule = Rule::Educational;
        } else {
            c.reason = Reason::Failure;
            c.rule = Rule::AskAi;
        }
        return c;
    }
    if (app.in(mine.distracting_apps)) {
        c.reason = Reason::Yours;
        c.rule = Rule::YourDistraction;
    } else if (built_in_focus(app)) {
        c.distracted = false;
        c.reason = Reason::AllowedApp;
        c.rule = Rule::BuiltInFocus;
    } else if (app.in(mine.focus_apps)) {
        c.distracted = false;
        c.reason = Reason::Yours;
        c.rule = Rule::YourStudy;
    }
    return c;
}

Grace grace(bool distracted, std::optional<std::chrono::steady_clock::time_point>& since, std::chrono::steady_clock::time_point now,
            std::chrono::seconds period)
{
    if (!distracted) {
        since.reset();
        return {};
    }
    if (!since)
        since = now;
    if (period.count() <= 0 || now - *since >= period)
        return {};
    return { true, std::chrono::ceil<std::chrono::seconds>(period - (now - *since)) };
}

} // namespace app::monitor
