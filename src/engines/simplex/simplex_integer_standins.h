// The integer toolbox's steps as the solve and set-up entries call them: node snapshots, the
// binary presolve, cuts and the rounding heuristic. This build offers none of them yet, so each
// is a neutral step that changes nothing.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

inline bool SimplexSnapshotsWanted(const SimplexEngine&) { return false; }
inline int SimplexPrepareBinaryPresolve(SimplexEngine&) { return 0; }
inline int SimplexRunBinaryPresolve(SimplexEngine&) { return 0; }  // 0: the node stays open
inline bool SimplexHeuristicEnabled(const SimplexEngine&) { return false; }
inline bool SimplexCutsConfigured(const SimplexEngine& e) { return e.gomoryLimit > 0 || e.coverLimit > 0; }

}  // namespace simplex
