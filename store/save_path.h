// The one way a shared record is saved while other nodes play on the same
// files: lock the record's bytes, read the record as the file holds it now,
// merge this node's changes into it field by field, write it, unlock.
//
// A node keeps, for each record it works on, the copy it last read or wrote
// (its base). The merge is three-way: what this node changed since its base
// goes into the file's record, what another node changed there stays.
//
// Locks are open-file-description locks (F_OFD_SETLKW): they belong to the
// open file, not to the process, so two opens of one file in one process
// exclude each other as two nodes do, and they hold over a network file
// system. A lock lives only as long as one read-merge-write; nothing waits for
// the caller or the sysop while it is held.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/record_file.h"
#include "store/records.h"

namespace kx::store {

// A write lock of the bytes of records first..first+count-1 of file, held from
// construction to destruction. Waits while another open file holds any of
// those bytes. A failure to lock is a run-time error of the file.
class RecordLock {
 public:
  RecordLock(const RecordFile& file, int32_t first, int32_t count = 1);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

 private:
  int fd_;
  off_t start_;   // bytes
  off_t length_;  // bytes
};

// Reads records first..first+count-1 of file into out under a shared (read)
// lock of their bytes, taken for the read alone: it waits while another open
// file writes any of them, so the records are never read half written. Not
// for records this open file holds locked (the read would drop that lock).
void ReadLocked(const RecordFile& file, int32_t first, int32_t count, std::span<uint8_t> out);
inline void ReadLocked(const RecordFile& file, int32_t n, std::span<uint8_t> out) { ReadLocked(file, n, 1, out); }

// A shared (read) lock of records first..first+count-1 of file, taken without
// waiting: held() is false when another open file holds a write lock of any
// of them. Released on destruction.
class SharedLockNow {
 public:
  SharedLockNow(const RecordFile& file, int32_t first, int32_t count);
  ~SharedLockNow();
  SharedLockNow(const SharedLockNow&) = delete;
  SharedLockNow& operator=(const SharedLockNow&) = delete;
  bool held() const { return held_; }

 private:
  const RecordFile& file_;
  int32_t first_;
  int32_t count_;
  bool held_;
};

// How the merge treats a field whose value both sides changed. Fields are
// named by the byte position of their first byte (a table by each element's).
enum class FieldKind {
  kPlain,          // this node's value
  kCount,          // the file's value plus this node's own difference
  kCountOrMarker,  // a count while both sides are zero or more; a negative value
                   // is a marker, not an amount: this node's value
};

// Fields that move as one unit when the owner changed on either side: the side
// that changed the owner (both: this node) gives every field of the unit.
struct MergeUnit {
  int owner = 0;             // byte position of the owner field
  std::vector<int> members;  // byte positions of the unit's other fields
  // Byte position of a count member that, merged from both sides' changes
  // to below 1, empties the unit: owner and numbers 0, texts blank. 0 = none.
  int emptied_by = 0;
  // The text every text member holds once the unit is emptied, padded with
  // blanks (a fighter group's password reads "none").
  std::string emptied_text;
};

// A list of player slots (a sector's occupants): this node's own additions and
// removals are applied to the file's list. An entry outside 1..max_slot is an
// empty place.
struct SlotList {
  int pos = 0;     // byte position of the first entry; 0 = the record has none
  int places = 0;  // entries (16-bit ints)
  int max_slot = 0;
};

struct MergeRules {
  std::vector<int> counts;   // kCount fields
  std::vector<int> markers;  // kCountOrMarker fields
  // Signed counts: the magnitude is the amount, merged as a count; the sign
  // is a mark of its own, taken from the side that changed it (both: this
  // node's).
  std::vector<int> signed_counts;
  std::vector<MergeUnit> units;
  SlotList list;
};

// The rules of a player record: fuel, gold, armor and laser shielding are
// counts; fighters are a count unless one side holds the destroyed marker.
const MergeRules& PlayerMergeRules();
// The rules of a sector record with max_players slots: goods, fighters, mines,
// stasis gold and colony defence are counts; stasis fuel is a signed count
// (negative: a vampire is trapped); the fighter group (emptied when its count
// merges below 1), the stasis field and the colony are units; occupants is
// the slot list.
MergeRules SectorMergeRules(int max_players);

// One field of a record layout: where it starts and how it is stored.
struct FieldSpan {
  enum Type { kInt, kSingle, kBytes } type;
  int pos;    // first byte, from 1
  int width;  // bytes
};

// Walks a record's field list and notes each field's place and kind.
struct LayoutWalker {
  std::vector<FieldSpan>* out;
  void Int(int pos, const int16_t&) const { out->push_back({FieldSpan::kInt, pos, 2}); }
  void Single(int pos, const float&) const { out->push_back({FieldSpan::kSingle, pos, 4}); }
  void Text(int pos, int n, const std::string&) const { out->push_back({FieldSpan::kBytes, pos, n}); }
  template <std::size_t N>
  void Raw(int pos, const std::array<uint8_t, N>&) const {
    out->push_back({FieldSpan::kBytes, pos, static_cast<int>(N)});
  }
  template <std::size_t N>
  void Ints(int pos, const Table<int16_t, N>&) const {
    for (std::size_t i = 0; i < N; ++i) Int(pos + 2 * static_cast<int>(i), 0);
  }
};

// The fields of record type R in the order of its field list, tables split
// into their elements.
template <class R>
const std::vector<FieldSpan>& LayoutOf() {
  static const std::vector<FieldSpan> layout = [] {
    std::vector<FieldSpan> fields;
    const R record;
    R::Fields(LayoutWalker{&fields}, record);
    return fields;
  }();
  return layout;
}

struct MergeOutcome {
  bool unplaced = false;  // a slot this node added found no free place in the file's list
};

// The three-way merge of raw records: base (this node's last copy), file (the
// record as the file holds it now) and mine (this node's record) into out.
// All four hold layout's record length; out may be file.
MergeOutcome MergeRecord(const std::vector<FieldSpan>& layout, const MergeRules& rules,
                         std::span<const uint8_t> base, std::span<const uint8_t> file,
                         std::span<const uint8_t> mine, std::span<uint8_t> out);

template <class R>
MergeOutcome MergeRecord(const MergeRules& rules, std::span<const uint8_t> base,
                         std::span<const uint8_t> file, std::span<const uint8_t> mine,
                         std::span<uint8_t> out) {
  return MergeRecord(LayoutOf<R>(), rules, base, file, mine, out);
}

// Locked read-modify-write of records first..first+count-1: change(bytes)
// gets them as the file holds them now and changes them in place; they are
// written back (in one write) when it returns true. The lock is released
// however change ends.
template <class Change>
bool UpdateRecords(RecordFile& file, int32_t first, int32_t count, std::vector<uint8_t>& bytes,
                   Change&& change) {
  const RecordLock lock(file, first, count);
  bytes.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(file.record_length()));
  file.ReadRange(first, count, bytes);
  if (!change(std::span<uint8_t>(bytes))) return false;
  file.WriteRange(first, count, bytes);
  return true;
}

// The same for the one record n.
template <class Change>
bool UpdateRecord(RecordFile& file, int32_t n, Change&& change) {
  std::vector<uint8_t> bytes;
  return UpdateRecords(file, n, 1, bytes, std::forward<Change>(change));
}

// Whether slot is a player slot of a game of max_slot slots.
inline bool IsSlot(int slot, int max_slot) { return slot >= 1 && slot <= max_slot; }

// The first place of the slot list at list in record bytes that is empty (0
// or no slot); 0 when every place holds a slot.
int FreePlaceOf(std::span<const uint8_t> record, const SlotList& list);
// The first place holding slot; 0 when none does.
int PlaceOf(std::span<const uint8_t> record, const SlotList& list, int slot);
// Puts slot into place k (1..places) of the list.
void SetPlace(std::span<uint8_t> record, const SlotList& list, int k, int slot);

}  // namespace kx::store
