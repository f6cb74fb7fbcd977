#include "config/settings.h"
#include "config/settings_file.h"

#include <QtGlobal>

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

int screenshot_max_side()
{
    bool ok = false;
    const int side = qEnvironmentVariableIntValue("ATTENTIVORE_SCREENSHOT_MAX_SIDE", &ok);
    return ok && side > 0 ? side : settings_file::current().screenshot_max_side;
}

QString llm_base_url()
{
    return from_environment("ATTENTIVORE_LLM_BASE_URL", QStringLiteral(ATTENTIVORE_DEFAULT_LLM_BASE_URL));
}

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
