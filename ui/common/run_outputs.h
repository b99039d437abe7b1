// Outputs of records that a window's run (an Open, a live session) feeds
// besides its record store: the network items' InfluxDB and SatNOGS DB
// outputs. The run adds them to its pipeline's record outputs and finishes
// them on its own thread once its input ends; whoever made them keeps them
// afterwards, so that what waits in their outboxes goes on being sent.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "outputs/output_table.h"

namespace corvane::ui {

enum class RunKind { Open, Tnc, FollowedLog };

using RunOutputs = std::vector<std::shared_ptr<Output>>;

// The outputs a run of that kind feeds; none when empty.
using RunOutputsFor = std::function<RunOutputs(RunKind kind)>;

}  // namespace corvane::ui
