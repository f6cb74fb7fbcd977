#include "app/run_with_gui.h"
#include "utils/output.h"

int main()
{
    utils::output::install_qt_message_filter();
    auto result = app::monitor::run_with_gui();
    if (!result) {
        utils::output::print_error_line(QStringLiteral("Error: ") + utils::output::quoted(result.error().message));
        return 1;
    }
    return 0;
}
