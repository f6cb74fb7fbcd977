#pragma once

#include "gui/messages.h"

#include <QString>

#include <optional>

namespace gui::resources {

// Finds a resource: in an application bundle's Resources directory, in a "resources" directory
// beside the executable, in the installed share/attentivore/resources beside its bin/, or else
// in the place the install puts them (never the working directory). Only the directory is tested,
// never the file.
QString resolve_resource_path(const QString& relative);
// Tests: resources resolved under `base` instead (empty: as the program finds them).
void set_resource_base_for_tests(const QString& base);

// The same rule for a given executable path (none: it could not be found).
QString resolve_resource_path_for(const std::optional<QString>& executable, const QString& relative);

// The running executable's path, when the system tells it.
std::optional<QString> executable_path();

// The loading tasks: the logo, and one icon by its relative path and index.
messages::ImageResult load_logo();
messages::msg::IconLoaded load_svg_icon(const QString& path, std::size_t index);

} // namespace gui::resources
