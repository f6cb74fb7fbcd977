#pragma once

#include "gui/messages.h"
#include "history/report.h"
#include "ui/element.h"

namespace gui::views::inspect {

// What the Inspect tab shows.
struct InspectState {
    const history::Report* report = nullptr; // none yet
    QString error;                           // why there is none, when known
    history::Range range = history::Range::Today;
    DataRepresentation representation = DataRepresentation::Time;
    bool confirm_erase = false;
    bool remark = false; // corrections re-mark the range's history too
    QString outcome;     // what the last export or erase came to
    bool outcome_failed = false;
    bool exporting = false; // an export runs: its button is disabled until it ends
};

// The Inspect tab: the history by hour today, where the time went, the days of the range, the
// longest focused stretch and the sessions, with the range choice, export and erase.
ui::Element view_inspect(const InspectState& state);

} // namespace gui::views::inspect
