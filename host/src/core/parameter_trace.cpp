// The parameter-set trace of the test control: while enabled, BaseList2D::SetParameter records
// each call (node serial and type, the DescID's levels, the value, flags, result, thread).
#include "core/parameter_trace.h"

#include <mutex>
#include <set>
#include <string>

namespace cinema::host {

namespace {

// Keeps one process-wide log of parameter sets that tests read back. TraceParameterSet appends a
// record and hands out its index, and TraceParameterResult uses that index to fill in the answer,
// so the two calls form a pair around one set. Message watching shares the store and its mutex but
// does not depend on the enabled flag: watched types go to the event log, not into the records.
// Readers receive copies, so other threads may go on appending meanwhile.
struct TraceStore {
  std::mutex mutex;
  std::atomic<bool> enabled{false};
  std::vector<cinema_test::ParameterSetRecord> records;
  std::set<Int32> watchedMessages;
};

TraceStore& Store() {
  static TraceStore store;
  return store;
}

}  // namespace

long long TraceParameterSet(const BaseList2D& node, const DescID& id, const GeData& value, Int32 flags) {
  TraceStore& store = Store();
  // The flag is atomic, so a disabled trace costs one load and takes no lock.
  if (!store.enabled.load()) return -1;
  cinema_test::ParameterSetRecord record;
  record.serial = node.GetSerial();
  record.nodeType = node.GetType();
  for (Int32 level = 0; level < id.GetDepth(); ++level) record.levels.push_back(id[level]);
  record.value = value;
  record.flags = flags;
  record.mainThread = GeIsMainThread();
  std::lock_guard lock(store.mutex);
  store.records.push_back(std::move(record));
  // Read under the same lock as the push, so no other thread's record can shift it: with two
  // records present, the new one gets index 2.
  return static_cast<long long>(store.records.size()) - 1;
}

void TraceParameterResult(long long index, Bool result) {
  if (index < 0) return;
  TraceStore& store = Store();
  std::lock_guard lock(store.mutex);
  // A clear between the two calls can leave the index past the end; the result is then dropped.
  if (index < static_cast<long long>(store.records.size())) store.records[static_cast<size_t>(index)].result = result;
}

void TraceMessage(const GeListNode& node, Int32 type) {
  TraceStore& store = Store();
  {
    std::lock_guard lock(store.mutex);
    if (!store.watchedMessages.count(type)) return;
  }
  // A node that is not a BaseList2D is logged with serial 0.
  const auto* named = dynamic_cast<const BaseList2D*>(&node);
  LogEvent("message", std::to_string(named ? named->GetSerial() : 0), type);
}

void ResetParameterTrace() {
  TraceStore& store = Store();
  store.enabled = false;
  std::lock_guard lock(store.mutex);
  store.records.clear();
  store.watchedMessages.clear();
}

}  // namespace cinema::host

namespace cinema_test {

void ParameterTrace::SetEnabled(bool on) { cinema::host::Store().enabled = on; }

void ParameterTrace::Clear() {
  auto& store = cinema::host::Store();
  std::lock_guard lock(store.mutex);
  store.records.clear();
}

std::vector<ParameterSetRecord> ParameterTrace::All() {
  auto& store = cinema::host::Store();
  std::lock_guard lock(store.mutex);
  return store.records;
}

void MessageTrace::Watch(Int32 type) {
  auto& store = cinema::host::Store();
  std::lock_guard lock(store.mutex);
  store.watchedMessages.insert(type);
}

std::vector<ParameterSetRecord> ParameterTrace::Of(unsigned long long serial) {
  auto& store = cinema::host::Store();
  std::lock_guard lock(store.mutex);
  std::vector<ParameterSetRecord> out;
  for (const auto& record : store.records)
    if (record.serial == serial) out.push_back(record);
  return out;
}

}  // namespace cinema_test
