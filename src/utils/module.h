#pragma once

// The program's own loadable modules: parts that pull in large libraries (SVG rendering, the
// network, Bluetooth) are loaded when first used, so that starting the program pays for none of
// them.

#include <QFunctionPointer>
#include <QString>

#include <expected>

namespace utils::module {

// Looks for the module `file_name` beside the program, in a macOS bundle's PlugIns, then at
// `built_path` (where the build put it), and resolves `symbol` in the first that has it. A module
// once loaded stays loaded for the rest of the run.
std::expected<QFunctionPointer, QString> entry(const char* file_name, const char* built_path, const char* symbol);

} // namespace utils::module
