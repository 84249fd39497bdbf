// Recording of unconverted kanji. A small open-addressing index keeps a file
// full of unconvertible codes from costing a 512-entry scan per character.
#include "codes/unconverted_log.h"

#include <cstring>
#include <unordered_map>

namespace zq {

// One log per direction, chosen by the low bit of `direction`; every function here indexes with
// `direction & 1`, so any other value maps to 0 or 1.
UnconvertedKanjiLog UnconvertedLogs[2];
KanjiLogSite LogSite;

namespace {

// Per direction: the codes met after the log was full.
std::unordered_map<uint32_t, int64_t> Unlisted[2];

unsigned SlotOf(uint32_t code) {
  return (code * 2654435761u) >> 22;  // top 10 bits: 0..1023
}

}  // namespace

// Zeroing the slots empties the index, because a slot of 0 means free; the old entries stay in the
// array but count as unused once entryCount is 0.
void ClearUnconvertedKanjiLog(int direction) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  log.entryCount = 0;
  std::memset(log.slots, 0, sizeof log.slots);
  Unlisted[direction & 1].clear();
}

namespace {

// The entry of `code`, or nullptr with *free the slot a new entry takes.
UnconvertedKanjiEntry* FindEntry(UnconvertedKanjiLog& log, uint32_t code, unsigned* free) {
  unsigned slot = SlotOf(code);
  for (;;) {
    // A slot holds an entry index plus one, so 0 ends the probe; the mask below wraps the probe,
    // which needs a power-of-two slot count.
    const int held = log.slots[slot];
    if (held == 0) break;
    if (log.entries[held - 1].code == code) return &log.entries[held - 1];
    slot = (slot + 1) & (kUnconvertedLogSlots - 1);
  }
  *free = slot;
  return nullptr;
}

}  // namespace

void RecordUnconvertedKanji(int direction, uint32_t code) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  unsigned slot = 0;
  if (UnconvertedKanjiEntry* known = FindEntry(log, code, &slot)) {
    ++known->count;
    return;
  }
  // Once the log is full, a new code is only counted in the unlisted map and keeps no first-seen
  // site.
  if (log.entryCount >= kUnconvertedLogMax) {
    ++Unlisted[direction & 1][code];
    return;
  }
  UnconvertedKanjiEntry& e = log.entries[log.entryCount];
  e.code = code;
  e.count = 1;
  e.firstRecord = LogSite.record;
  e.firstWinRecord = LogSite.record;
  e.firstInputPosition = LogSite.inputPosition;
  e.firstOutputPosition = LogSite.outputPosition;
  e.firstItem = LogSite.item;
  // The stored value is the new entryCount, so the first entry, entries[0], is stored as 1.
  log.slots[slot] = static_cast<int16_t>(++log.entryCount);
}

void MergeUnconvertedLog(int direction, const UnconvertedKanjiLog& part) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  // The clamp keeps the loop from reading past the part's entries array. Known codes add up their
  // counts; new ones keep the part's first-seen site.
  const int count = part.entryCount < kUnconvertedLogMax ? part.entryCount : kUnconvertedLogMax;
  for (int i = 0; i < count; ++i) {
    const UnconvertedKanjiEntry& e = part.entries[i];
    unsigned slot = 0;
    if (UnconvertedKanjiEntry* known = FindEntry(log, e.code, &slot)) {
      known->count += e.count;
      continue;
    }
    if (log.entryCount >= kUnconvertedLogMax) {
      Unlisted[direction & 1][e.code] += e.count;
      continue;
    }
    log.entries[log.entryCount] = e;
    log.slots[slot] = static_cast<int16_t>(++log.entryCount);
  }
}

// The order follows the unordered map and so is unspecified.
std::vector<UnlistedKanjiCount> UnlistedKanjiCounts(int direction) {
  std::vector<UnlistedKanjiCount> counts;
  counts.reserve(Unlisted[direction & 1].size());
  for (const auto& [code, count] : Unlisted[direction & 1]) counts.push_back(UnlistedKanjiCount{code, count});
  return counts;
}

// A code already in the log gets the count there. Otherwise the count goes to the unlisted map,
// even if the log still has room.
void MergeUnlistedKanjiCounts(int direction, const UnlistedKanjiCount* counts, size_t n) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  for (size_t i = 0; i < n; ++i) {
    unsigned slot = 0;
    if (UnconvertedKanjiEntry* known = FindEntry(log, counts[i].code, &slot)) {
      known->count += counts[i].count;
    } else {
      Unlisted[direction & 1][counts[i].code] += counts[i].count;
    }
  }
}

}  // namespace zq
