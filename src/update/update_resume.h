#pragma once
// Movara's first step: when an update's install was stopped half-way (the helper was
// killed, the power went), the helper runs again in this process's place, finishes or
// undoes it, and starts Movara again; nothing of the program folder is used before.

namespace movara {

// The helper sets this when it starts Movara, so a journal it could not remove never
// sends Movara back to it.
inline constexpr const char* kStartedByUpgrade = "MOVARA_STARTED_BY_UPGRADE";

// Replaces this process with the upgrade helper of its program folder when that folder
// holds an interrupted install; returns otherwise (also when the helper cannot run).
void resume_interrupted_update();

} // namespace movara
