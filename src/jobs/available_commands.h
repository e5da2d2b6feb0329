#pragma once
// Commands whose windows are not in the program yet stay disabled whatever the job
// list would allow, so that nothing offers an action that does nothing. Each editor
// takes its commands out of here when it arrives.

#include "jobs/selection_rules.h"

namespace movara {

CommandEnabling available(CommandEnabling enabling);
PopupEnabling available(PopupEnabling enabling);

} // namespace movara
