#include "../paths.h"

#include <QStandardPaths>

namespace platform {

QString settings_folder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString old_settings_folder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

} // namespace platform
