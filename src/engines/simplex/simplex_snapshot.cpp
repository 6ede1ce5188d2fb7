// Node snapshots: taking, handing over, restoring and freeing them, with the memory guard and a
// registry of live snapshots that makes a double release or a stale restore harmless.
#include "engines/simplex/simplex_snapshot.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "win32/api.h"

namespace simplex {

namespace {

constexpr size_t kMemoryReserve = 4194304;

// Freed snapshots kept for reuse: a tree frees one snapshot and takes another at almost every
// node, and copying into memory already in use saves the allocation and the fresh pages.
constexpr size_t kPoolCount = 16, kPoolBytes = size_t{32} << 20;

struct Registry {
  std::mutex lock;
  std::unordered_set<const SimplexSnapshot*> live;
  std::vector<std::unique_ptr<SimplexSnapshot>> pool;
  size_t pooledBytes = 0;
};

Registry& Live() {
  static Registry registry;
  return registry;
}

void Register(const SimplexSnapshot* s) {
  std::lock_guard<std::mutex> guard(Live().lock);
  Live().live.insert(s);
}

bool IsLive(const SimplexSnapshot* s) {
  std::lock_guard<std::mutex> guard(Live().lock);
  return Live().live.count(s) == 1;
}

// True when s is live and is the snapshot numbered serial of e's run (its fields are read under
// the lock: an address released by one run may be registered again by another).
bool IsLiveSnapshotOf(const SimplexSnapshot* s, const SimplexEngine& e, unsigned long long serial) {
  std::lock_guard<std::mutex> guard(Live().lock);
  return Live().live.count(s) == 1 && s->owner == &e && s->runId == e.runId && s->serial == serial;
}

size_t HeldBytes(const SimplexSnapshot& s) { return s.tableau.capacity() * sizeof(double); }

// Takes a freed snapshot out of the pool, or makes a new one.
std::unique_ptr<SimplexSnapshot> Reused() {
  {
    std::lock_guard<std::mutex> guard(Live().lock);
    Registry& r = Live();
    if (!r.pool.empty()) {
      std::unique_ptr<SimplexSnapshot> s = std::move(r.pool.back());
      r.pool.pop_back();
      r.pooledBytes -= HeldBytes(*s);
      return s;
    }
  }
  return std::make_unique<SimplexSnapshot>();
}

// Unregisters a snapshot and keeps it for reuse while the pool has room, else frees it; false
// when it was not live (then it is left alone).
bool Retire(SimplexSnapshot* s) {
  std::unique_ptr<SimplexSnapshot> freed;
  {
    std::lock_guard<std::mutex> guard(Live().lock);
    Registry& r = Live();
    if (r.live.erase(s) != 1) return false;
    freed.reset(s);
    const size_t bytes = HeldBytes(*s);
    if (r.pool.size() < kPoolCount && r.pooledBytes + bytes <= kPoolBytes) {
      r.pooledBytes += bytes;
      r.pool.push_back(std::move(freed));
    }
  }
  return true;  // a snapshot not pooled is freed here, outside the lock
}

size_t AvailablePhysical() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

}  // namespace

void SnapshotDeleter::operator()(SimplexSnapshot* snapshot) const {
  if (snapshot && !Retire(snapshot)) delete snapshot;
}

size_t SimplexSnapshotBytes(int n, int m) {
  const size_t rows = static_cast<size_t>(m) + 2, cols = static_cast<size_t>(n) + 1;
  return 32 * rows + 216 + (8 * static_cast<size_t>(n) + 12) * rows + 2 * rows + 4 * (3 * cols + rows);
}

void SimplexSetupSnapshots(SimplexEngine& e, const EngineRunRecord&) {
  static std::atomic<unsigned long long> runs{0};
  e.runId = ++runs;
  e.snapshotsOn = (e.features & 0x100000) && e.slackMode == 0 ? 1 : 0;
  e.snapshotAttempts = 0;
  if (!e.snapshotsOn) return;
  e.snapshotBytes = SimplexSnapshotBytes(e.n, e.rowCapacity);
  e.memoryCheckInterval = std::max<size_t>(1, (AvailablePhysical() / e.snapshotBytes) / 1024);
}

namespace {

// Copies the tableau's active rows into the snapshot's flat array.
void CopyTableau(const SimplexEngine& e, SimplexSnapshot& s) {
  const size_t width = static_cast<size_t>(s.n) + 1;
  // Appended row by row: resizing first would clear memory that the copy overwrites at once.
  s.tableau.clear();
  s.tableau.reserve(width * static_cast<size_t>(s.activeRows + 2));
  for (int i = 0; i <= s.activeRows + 1; ++i)
    s.tableau.insert(s.tableau.end(), e.tableau[i].begin(), e.tableau[i].begin() + static_cast<long>(width));
}

}  // namespace

SnapshotPtr SimplexCaptureState(const SimplexEngine& e, bool deferTableau) {
  std::unique_ptr<SimplexSnapshot> made = Reused();
  SimplexSnapshot* s = made.get();
  s->owner = &e;
  s->runId = e.runId;
  s->n = e.n;
  s->activeRows = e.m;
  s->activeColumns = e.activeColumns;
  s->gomoryCuts = e.gomoryCuts;
  s->serial = 0;
  if (deferTableau) {  // the room only, so that a failed allocation shows here
    s->tableau.clear();
    s->tableau.reserve((static_cast<size_t>(e.n) + 1) * static_cast<size_t>(e.m + 2));
  } else {
    CopyTableau(e, *s);
  }
  s->kinds.assign(e.kinds.begin(), e.kinds.begin() + e.m + 2);
  s->point = e.point;
  s->activityBase = e.activityBase;
  s->activitySign = e.activitySign;
  s->columnHeading = e.columnHeading;
  s->rowHeading = e.rowHeading;
  s->columnStatus = e.columnStatus;
  s->artificial = e.artificial;
  Register(s);
  return SnapshotPtr(made.release());
}

void SimplexSettleSnapshot(SimplexEngine& e) {
  SimplexSnapshot* s = e.unsettledSnapshot;
  if (!s) return;
  e.unsettledSnapshot = nullptr;
  if (IsLiveSnapshotOf(s, e, e.unsettledSerial)) CopyTableau(e, *s);
}

void SimplexApplyState(SimplexEngine& e, const SimplexSnapshot& s) {
  e.m = s.activeRows;
  e.activeColumns = s.activeColumns;
  e.gomoryCuts = s.gomoryCuts;
  const size_t width = static_cast<size_t>(s.n) + 1;
  // A child solved right after the snapshot was taken finds the tableau as the snapshot holds it.
  const bool tableauHeld = s.serial != 0 && e.tableauSnapshot == s.serial;
  e.tableauSnapshot = 0;  // the re-optimisation that follows pivots
  for (int i = 0; i <= s.activeRows + 1; ++i) {
    if (!tableauHeld) {
      const auto row = s.tableau.begin() + static_cast<long>(width * static_cast<size_t>(i));
      e.tableau[i].assign(row, row + static_cast<long>(width));
    }
    e.kinds[i] = s.kinds[i];
  }
  e.point = s.point;
  e.activityBase = s.activityBase;
  e.activitySign = s.activitySign;
  e.columnHeading = s.columnHeading;
  e.rowHeading = s.rowHeading;
  e.columnStatus = s.columnStatus;
  e.artificial = s.artificial;
}

// Every node that solves gets its snapshot, so that each child re-optimises from its parent's basis
// with one bound changed: a child restarted from the root's basis repairs every bound of its path
// (MIPLIB egout, lseu, misc03 and bell3a take a half to a third of the time this way).
bool SimplexTakeSnapshot(SimplexEngine& e, int status, SnapshotPtr& out) {
  out.reset();
  if (status != 0 || !e.snapshotsOn) return true;
  ++e.snapshotAttempts;
  if (e.snapshotAttempts % e.memoryCheckInterval == 0 && AvailablePhysical() < 2 * e.snapshotBytes + kMemoryReserve)
    return true;
  try {
    // The tableau is copied when the next solve begins, if the host still holds the snapshot
    // then: a child that is pruned or integral, or ends the run, never needs it.
    out = SimplexCaptureState(e, true);
    // Until the next solve restores a snapshot or the set-up tableau, the tableau is this one.
    out->serial = e.tableauSnapshot = ++e.snapshotSerial;
    e.unsettledSnapshot = out.get();
    e.unsettledSerial = out->serial;
  } catch (const std::bad_alloc&) {
    out.reset();
    return false;
  }
  return true;
}

void SimplexPublishSnapshot(EngineRunRecord& run, SnapshotPtr snapshot) {
  run.snapshot = snapshot.release();
  run.releaseSnapshot = run.snapshot ? &SimplexReleaseSnapshot : nullptr;
}

bool SimplexRestoreSnapshot(SimplexEngine& e, const void* lent) {
  if (!e.snapshotsOn || !lent) return false;
  const auto* s = static_cast<const SimplexSnapshot*>(lent);
  // Only a live snapshot of this engine record, of this shape, is ever read.
  if (!IsLive(s) || s->owner != &e || s->runId != e.runId || s->n != e.n || s->activeRows > e.rowCapacity) return false;
  SimplexApplyState(e, *s);
  return true;
}

int SimplexFreeSnapshot(void* snapshot) {
  auto* s = static_cast<SimplexSnapshot*>(snapshot);
  return s && Retire(s) ? 1 : 0;
}

void SimplexReleaseSnapshot(void* snapshot) { SimplexFreeSnapshot(snapshot); }

int SimplexLiveSnapshots() {
  std::lock_guard<std::mutex> guard(Live().lock);
  return static_cast<int>(Live().live.size());
}

}  // namespace simplex
