#include "config/settings.h"
#include "config/settings_file.h"

#include <QtGlobal>

#include <algorithm>

namespace config::settings {

QString from_environment(const char* variable, const QString& build_default)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return build_default;
}

QString study_goal()
{
    if (qEnvironmentVariableIsSet("ATTENTIVORE_STUDY_GOAL"))
        return qEnvironmentVariable("ATTENTIVORE_STUDY_GOAL").trimmed();
    return settings_file::current().study_goal;
}

namespace {
// The variable when set, else the settings file's value when not empty, else the default.
QString layered(const char* variable, const QString& from_file, const QString& build_default)
{
    return from_environment(variable, from_file.isEmpty() ? build_default : from_file);
}

// The variable as a whole number of at least `least`, else the settings file's value.
int layered_number(const char* variable, int least, int from_file)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variable, &ok);
    return ok && n >= least ? n : from_file;
}
} // namespace

int screenshot_max_side() { return layered_number("ATTENTIVORE_SCREENSHOT_MAX_SIDE", 1, settings_file::current().screenshot_max_side); }

QString llm_base_url()
{
    return layered("ATTENTIVORE_LLM_BASE_URL", settings_file::current().llm_base_url, QStringLiteral(ATTENTIVORE_DEFAULT_LLM_BASE_URL));
}

QString llm_model() { return layered("ATTENTIVORE_LLM_MODEL", settings_file::current().llm_model, {}); }

QString llm_path() { return layered("ATTENTIVORE_LLM_PATH", settings_file::current().llm_path, {}); }

int grace_seconds() { return layered_number("ATTENTIVORE_GRACE_SECONDS", 0, std::max(0, settings_file::current().grace_seconds)); }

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
    return qEnvironmentVariable("ATTENTIVORE_LLM_API_KEY");
}

} // namespace config::settings
