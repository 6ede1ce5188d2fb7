// The ownership tracker: handed-out results by payload address, with the recently released
// addresses kept to tell a double release from a foreign record.
#include "sheet/capi/ownership.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sheet/capi/diagnostics.h"
#include "sheet/capi/records.h"

namespace sheet::capi {
namespace {

constexpr std::size_t kReleasedMemory = 4096;  // how many released addresses are remembered

struct Entry {
  std::variant<XLOPER12, XLOPER> record;
  int xlfn;
  unsigned long long serial;
};

std::string DescribeEntry(const Entry& e) {
  return "result #" + std::to_string(e.serial) + " of C API function " + std::to_string(e.xlfn) +
         (std::holds_alternative<XLOPER>(e.record) ? " (Excel 4 form)" : "");
}

void FreeEntry(Entry& e) {
  std::visit([](auto& r) { FreeContents(r); }, e.record);
}

std::string Hex(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", p);
  return buffer;
}

}  // namespace

struct OwnershipTracker::State {
  mutable std::mutex mutex;
  std::unordered_map<const void*, Entry> live;
  // The latest released addresses, the oldest overwritten first. They are searched only when a
  // release finds nothing live, so remembering one costs no allocation. An address handed out
  // again is live until its next release, which is found before this list is looked at.
  std::vector<const void*> released;
  std::size_t oldestReleased = 0;
  unsigned long long nextSerial = 1;

  void Remember(const void* key) {
    if (released.size() < kReleasedMemory) {
      released.push_back(key);
      return;
    }
    released[oldestReleased] = key;
    oldestReleased = (oldestReleased + 1) % kReleasedMemory;
  }

  template <class Record>
  void Adopt(const Record& r, int xlfn) {
    const void* key = PayloadOf(r);
    if (key == nullptr) return;
    std::lock_guard lock(mutex);
    Record copy = r;
    copy.xltype = static_cast<decltype(copy.xltype)>(BaseType(r.xltype));
    live.insert_or_assign(key, Entry{copy, xlfn, nextSerial++});
  }

  template <class Record>
  ReleaseOutcome Release(const Record& r) {
    const void* key = PayloadOf(r);
    if (key == nullptr) return ReleaseOutcome::nothingOwned;
    Entry entry{};
    ReleaseOutcome outcome = ReleaseOutcome::released;
    {
      std::lock_guard lock(mutex);
      auto found = live.find(key);
      if (found == live.end()) {
        outcome = std::find(released.begin(), released.end(), key) != released.end() ? ReleaseOutcome::doubleFree
                                                                                    : ReleaseOutcome::unknownRecord;
      } else {
        entry = found->second;
        live.erase(found);
        Remember(key);
      }
    }
    // Reported outside the lock: a report sink may call back into the C API.
    if (outcome == ReleaseOutcome::doubleFree)
      AddReport(ReportKind::doubleFree, "xlFree of a result already released (payload " + Hex(key) + ")");
    else if (outcome == ReleaseOutcome::unknownRecord)
      AddReport(ReportKind::unknownRecord, "xlFree of a record the host did not hand out (payload " + Hex(key) + ")");
    else
      FreeEntry(entry);
    return outcome;
  }
};

OwnershipTracker::OwnershipTracker() : state_(std::make_unique<State>()) {}

OwnershipTracker::~OwnershipTracker() {
#ifndef NDEBUG
  for (const auto& [key, entry] : state_->live)
    std::fprintf(stderr, "C API: %s was never released with xlFree\n", DescribeEntry(entry).c_str());
#endif
  for (auto& [key, entry] : state_->live) FreeEntry(entry);
}

void OwnershipTracker::Adopt(const XLOPER12& result, int xlfn) { state_->Adopt(result, xlfn); }
void OwnershipTracker::Adopt(const XLOPER& result, int xlfn) { state_->Adopt(result, xlfn); }
ReleaseOutcome OwnershipTracker::Release(const XLOPER12& record) { return state_->Release(record); }
ReleaseOutcome OwnershipTracker::Release(const XLOPER& record) { return state_->Release(record); }

bool OwnershipTracker::IsTracked(const void* payload) const {
  std::lock_guard lock(state_->mutex);
  return state_->live.count(payload) != 0;
}

std::size_t OwnershipTracker::Outstanding() const {
  std::lock_guard lock(state_->mutex);
  return state_->live.size();
}

std::size_t OwnershipTracker::CheckLeaks() {
  std::vector<std::string> leaks;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, entry] : state_->live) leaks.push_back(DescribeEntry(entry) + " was never released with xlFree");
  }
  for (auto& text : leaks) AddReport(ReportKind::leak, std::move(text));
  return leaks.size();
}

void OwnershipTracker::ReleaseAll() {
  std::unordered_map<const void*, Entry> live;
  {
    std::lock_guard lock(state_->mutex);
    live.swap(state_->live);
  }
  for (auto& [key, entry] : live) FreeEntry(entry);
}

OwnershipTracker& Tracker() {
  static OwnershipTracker tracker;
  return tracker;
}

}  // namespace sheet::capi
