/*
 * Answers what each setting is worth at the moment of the call, by layering the environment over
 * the settings file over a built-in default. Texts go through `layered` and numbers through
 * `number`; the addresses and the credit name skip the file. Nothing is cached here, so a saved
 * change shows at the next call. The one state held is the goal of a running session, which goes
 * before every layer and is guarded by its own mutex.
 */
#include "config/settings.h"
#include "config/settings_file.h"

#include <QtGlobal>

#include <mutex>

namespace config::settings {

QString from_environment(const char* variable, const QString& build_default)
{
    // A variable set to nothing still wins: the result is then empty, not the default.
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return build_default;
}

namespace {
// The variable when set, else the settings file's value when not empty, else the default.
QString layered(const settings_file::TextSetting& setting, const QString& build_default = {})
{
    const QString from_file = settings_file::current().*setting.member;
    return from_environment(setting.variable, from_file.isEmpty() ? build_default : from_file);
}
} // namespace

int number(const settings_file::NumberSetting& setting)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(setting.variable, &ok);
    const int scale = setting.variable_scale;
    // The range and the file's value are in the setting's own unit, the variable in one
    // `variable_scale` times finer. With a scale of 60 and a range of 0 to 10, a variable of 300
    // is taken as it is, while 601 is ignored, not clamped, and a file value of 5 gives 300.
    return ok && n >= setting.min * scale && n <= setting.max * scale ? n : settings_file::current().*setting.member * scale;
}

// `number` has already scaled the minutes, so its result is taken as seconds.
std::chrono::seconds away_threshold() { return std::chrono::seconds(number(settings_file::AWAY_MINUTES)); }

namespace {
std::mutex g_session_goal_mutex;
std::optional<QString> g_session_goal;
} // namespace

void set_session_goal(std::optional<QString> goal)
{
    std::lock_guard guard(g_session_goal_mutex);
    g_session_goal = std::move(goal);
}

QString study_goal()
{
    {
        std::lock_guard guard(g_session_goal_mutex);
        // A session goal that is present but empty still hides the setting's goal.
        if (g_session_goal)
            return g_session_goal->trimmed();
    }
    // Read after the lock is released, since the first read of the settings may load the file.
    return layered(settings_file::STUDY_GOAL).trimmed();
}

int screenshot_max_side() { return number(settings_file::SCREENSHOT_MAX_SIDE); }

QString llm_base_url() { return layered(settings_file::LLM_BASE_URL, QStringLiteral(ATTENTIVORE_DEFAULT_LLM_BASE_URL)); }

QString saved_llm_base_url()
{
    const QString from_file = settings_file::current().llm_base_url;
    return from_file.isEmpty() ? QStringLiteral(ATTENTIVORE_DEFAULT_LLM_BASE_URL) : from_file;
}

QString llm_model() { return layered(settings_file::LLM_MODEL); }

QString llm_path() { return layered(settings_file::LLM_PATH); }

bool probe_through_osascript() { return settings_file::PROBE.is_second(layered(settings_file::PROBE)); }

bool relay_wanted() { return !settings_file::RELAY.is_second(layered(settings_file::RELAY)); }

bool nudges_wanted() { return !settings_file::NUDGES.is_second(layered(settings_file::NUDGES)); }

bool keep_running() { return settings_file::KEEP_RUNNING.is_second(layered(settings_file::KEEP_RUNNING)); }
bool start_monitoring() { return settings_file::START_MONITORING.is_second(layered(settings_file::START_MONITORING)); }

bool local_files_private() { return !settings_file::LOCAL_FILES.is_second(layered(settings_file::LOCAL_FILES)); }

int grace_seconds() { return number(settings_file::GRACE_SECONDS); }

bool overridden(const char* variable) { return qEnvironmentVariableIsSet(variable); }

QString website_url()
{
    return from_environment("ATTENTIVORE_WEBSITE_URL", QStringLiteral(ATTENTIVORE_DEFAULT_WEBSITE_URL));
}

QString repository_url()
{
    return from_environment("ATTENTIVORE_REPOSITORY_URL", QStringLiteral(ATTENTIVORE_DEFAULT_REPOSITORY_URL));
}

QString donation_url()
{
    return from_environment("ATTENTIVORE_DONATION_URL", QStringLiteral(ATTENTIVORE_DEFAULT_DONATION_URL));
}

QString credit_name()
{
    return from_environment("ATTENTIVORE_CREDIT_NAME", QStringLiteral(ATTENTIVORE_DEFAULT_CREDIT_NAME));
}

std::optional<QString> llm_api_key()
{
    if (!qEnvironmentVariableIsSet("ATTENTIVORE_LLM_API_KEY"))
        return std::nullopt;
    // May be an empty text, when the variable is set to nothing.
    return qEnvironmentVariable("ATTENTIVORE_LLM_API_KEY");
}

} // namespace config::settings
