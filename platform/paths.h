#pragma once

// Where this system keeps the settings file's folder.

#include <QString>

namespace platform {

// The folder that holds attentivore/settings.json: the user's configuration folder on Linux
// (XDG_CONFIG_HOME or ~/.config); on macOS Application Support, beside the history, since the
// configuration location there (~/Library/Preferences) belongs to the system's preferences store.
QString settings_folder();

// Where earlier versions kept that folder, when it was elsewhere; empty otherwise.
QString old_settings_folder();

} // namespace platform
