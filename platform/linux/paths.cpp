#include "platform/paths.h"

#include <QStandardPaths>

namespace platform {

QString settings_folder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString old_settings_folder() { return {}; }

} // namespace platform
