// Systems where browsers' pages are not read in-process.
#include "script_runner.h"

namespace platform {

EngineFactory page_engine() { return {}; }

} // namespace platform
