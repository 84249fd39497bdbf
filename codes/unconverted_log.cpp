// Recording of unconverted kanji. A small open-addressing index keeps a file
// full of unconvertible codes from costing a 512-entry scan per character.
#include "codes/unconverted_log.h"

#include <cstring>

namespace zq {

UnconvertedKanjiLog UnconvertedLogs[2];
KanjiLogSite LogSite;

namespace {

unsigned SlotOf(uint32_t code) {
  return (code * 2654435761u) >> 22;  // top 10 bits: 0..1023
}

}  // namespace

void ClearUnconvertedKanjiLog(int direction) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  log.entryCount = 0;
  std::memset(log.slots, 0, sizeof log.slots);
}

namespace {

// The entry of `code`, or nullptr with *free the slot a new entry takes.
UnconvertedKanjiEntry* FindEntry(UnconvertedKanjiLog& log, uint32_t code, unsigned* free) {
  unsigned slot = SlotOf(code);
  for (;;) {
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
  if (log.entryCount >= kUnconvertedLogMax) return;
  UnconvertedKanjiEntry& e = log.entries[log.entryCount];
  e.code = code;
  e.count = 1;
  e.firstRecord = LogSite.record;
  e.firstWinRecord = LogSite.record;
  e.firstInputPosition = LogSite.inputPosition;
  e.firstOutputPosition = LogSite.outputPosition;
  e.firstItem = LogSite.item;
  log.slots[slot] = static_cast<int16_t>(++log.entryCount);
}

void MergeUnconvertedLog(int direction, const UnconvertedKanjiLog& part) {
  UnconvertedKanjiLog& log = UnconvertedLogs[direction & 1];
  const int count = part.entryCount < kUnconvertedLogMax ? part.entryCount : kUnconvertedLogMax;
  for (int i = 0; i < count; ++i) {
    const UnconvertedKanjiEntry& e = part.entries[i];
    unsigned slot = 0;
    if (UnconvertedKanjiEntry* known = FindEntry(log, e.code, &slot)) {
      known->count += e.count;
      continue;
    }
    if (log.entryCount >= kUnconvertedLogMax) continue;
    log.entries[log.entryCount] = e;
    log.slots[slot] = static_cast<int16_t>(++log.entryCount);
  }
}

}  // namespace zq
