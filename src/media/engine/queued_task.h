#pragma once
// One queued task as the engine keeps it: its checked inputs and output.

#include "media/engine/input_plan.h"
#include "media/engine/output_plan.h"

#include <optional>
#include <vector>

namespace movara::media {

struct QueuedTask {
    std::vector<InputPlan> inputs;
    std::optional<OutputPlan> output;
};

} // namespace movara::media
