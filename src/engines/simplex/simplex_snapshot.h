// Node snapshots: a copy of the engine's final tableau after a node solve, handed to the host's
// branch and bound so that a child node re-optimises from its parent's basis by the dual simplex.
// Ownership: a snapshot the engine puts into the run record belongs to the host from then on and
// is freed only through the release routine beside it. The engine never frees a snapshot it
// receives. Every live snapshot is registered, so a release or a restore of a pointer that is
// not (or no longer) a live snapshot is refused instead of touching freed memory.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

struct SimplexSnapshot {
  const SimplexEngine* owner = nullptr;  // the engine record and run the snapshot was taken from
  unsigned long long runId = 0, serial = 0;
  int n = 0, activeRows = 0, activeColumns = 0, gomoryCuts = 0;
  Vector tableau;  // rows 0..activeRows+1 of the tableau, n+1 entries each, one after the other
  std::vector<RowKind> kinds;
  Vector point, activityBase, activitySign;
  IntVector columnHeading, rowHeading, columnStatus, artificial;
};

// Snapshot size in bytes as the memory guard counts it.
size_t SimplexSnapshotBytes(int n, int m);
// At set-up: the snapshot switch, the snapshot size and the memory-check interval.
void SimplexSetupSnapshots(SimplexEngine& e, const EngineRunRecord& run);

// Copies of the engine's working state, also used to roll back a failed cut pass. A node's
// snapshot defers the tableau until SimplexSettleSnapshot.
SnapshotPtr SimplexCaptureState(const SimplexEngine& e, bool deferTableau = false);
// Before anything changes the tableau: copies it into the node snapshot taken last when the host
// still holds that snapshot.
void SimplexSettleSnapshot(SimplexEngine& e);
void SimplexApplyState(SimplexEngine& e, const SimplexSnapshot& s);

// After a solve: takes a snapshot when the rules allow it. `out` stays empty when none is taken.
// False only when the allocation failed (status 11).
bool SimplexTakeSnapshot(SimplexEngine& e, int status, SnapshotPtr& out);
// Hands a snapshot to the host through run-record words 16 and 17 (clears them for none).
void SimplexPublishSnapshot(EngineRunRecord& run, SnapshotPtr snapshot);
// Before a linear solve: when snapshots are on and the parent's snapshot lent by the host is a
// live snapshot of this engine, copies it into the working state; true then.
bool SimplexRestoreSnapshot(SimplexEngine& e, const void* lent);
// Frees a snapshot the host owns: 1, or 0 when the pointer is null or not a live snapshot.
int SimplexFreeSnapshot(void* snapshot);
// The release routine put into run-record word 17.
void SimplexReleaseSnapshot(void* snapshot);
// Number of live snapshots in the process (for leak checks).
int SimplexLiveSnapshots();

}  // namespace simplex
