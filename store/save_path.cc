#include "store/save_path.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kx::store {

namespace {

// Sets (F_WRLCK, F_RDLCK) or drops (F_UNLCK) the lock of bytes
// start..start+length-1 held by this open file description, waiting while
// another holds a conflicting one unless wait is false.
int OfdLock(int fd, short type, off_t start, off_t length, bool wait = true) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  int rc;
  do {
    rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Locks (type F_WRLCK or F_RDLCK) records first..first+count-1 of file;
// false when wait is false and another open file holds a conflicting lock.
// Any other failure is a run-time error of the file.
bool LockRecords(const RecordFile& file, short type, int32_t first, int32_t count, bool wait) {
  if (file.fd() < 0) throw RunError(kFileAccess, file.name() + ": file is not open");
  if (first < 1 || count < 1) {
    throw RunError(kBadRecordNumber, file.name() + ": record " + std::to_string(first) + " does not exist");
  }
  const off_t start = static_cast<off_t>(first - 1) * file.record_length();
  if (OfdLock(file.fd(), type, start, static_cast<off_t>(count) * file.record_length(), wait) == 0) return true;
  const int err = errno;
  if (!wait && (err == EAGAIN || err == EACCES)) return false;
  throw RunError(ErrorCodeOf(err), file.name() + ": cannot lock record " + std::to_string(first) + ": " +
                                       std::strerror(err));
}

// A shared lock of records first..first+count-1 for one read.
bool ReadLock(const RecordFile& file, int32_t first, int32_t count, bool wait) {
  return LockRecords(file, F_RDLCK, first, count, wait);
}

// Drops the shared lock however the read ends.
struct ReadUnlock {
  const RecordFile& file;
  int32_t first;
  int32_t count;
  ~ReadUnlock() {
    OfdLock(file.fd(), F_UNLCK, static_cast<off_t>(first - 1) * file.record_length(),
            static_cast<off_t>(count) * file.record_length());
  }
};

}  // namespace

SharedLockNow::SharedLockNow(const RecordFile& file, int32_t first, int32_t count)
    : file_(file), first_(first), count_(count), held_(ReadLock(file, first, count, false)) {}

SharedLockNow::~SharedLockNow() {
  if (!held_) return;
  const ReadUnlock unlock{file_, first_, count_};  // unlocks as it goes
}

void ReadLocked(const RecordFile& file, int32_t first, int32_t count, std::span<uint8_t> out) {
  ReadLock(file, first, count, true);
  const ReadUnlock unlock{file, first, count};
  file.ReadRange(first, count, out);
}

RecordLock::RecordLock(const RecordFile& file, int32_t first, int32_t count)
    : fd_(file.fd()),
      start_(static_cast<off_t>(first - 1) * file.record_length()),
      length_(static_cast<off_t>(count) * file.record_length()) {
  LockRecords(file, F_WRLCK, first, count, true);
}

RecordLock::~RecordLock() { OfdLock(fd_, F_UNLCK, start_, length_); }

const MergeRules& PlayerMergeRules() {
  static const MergeRules rules = [] {
    MergeRules r;
    r.counts = {65, 69, 77, 95};  // fuel, gold, armor, laser_shield
    r.markers = {73};             // fighters: negative = destroyed
    return r;
  }();
  return rules;
}

MergeRules SectorMergeRules(int max_players) {
  MergeRules r;
  // planet_goods(1..4), colony_defence, port_goods(1..4), fighter_count,
  // sector_mines, stasis_fuel, stasis_gold.
  r.counts = {11, 13, 15, 17, 19, 33, 35, 37, 39, 43, 61, 69};
  r.signed_counts = {65};  // stasis fuel
  r.units = {
      {1, {3, 5, 7, 9, 11, 13, 15, 17, 19}, 0, ""},  // colony: owner, production, goods, defence
      {41, {43, 47, 59}, 43, "none"},                // fighter group: owner, count, password, pattern
      {63, {65, 69, 73}, 0, ""},                     // stasis field: owner, fuel, gold, password
  };
  r.list = {85, 12, max_players};
  return r;
}

int FreePlaceOf(std::span<const uint8_t> record, const SlotList& list) {
  for (int k = 1; k <= list.places; ++k) {
    if (!IsSlot(DecodeInt(record.data() + list.pos - 1 + 2 * (k - 1)), list.max_slot)) return k;
  }
  return 0;
}

int PlaceOf(std::span<const uint8_t> record, const SlotList& list, int slot) {
  for (int k = 1; k <= list.places; ++k) {
    if (DecodeInt(record.data() + list.pos - 1 + 2 * (k - 1)) == slot) return k;
  }
  return 0;
}

void SetPlace(std::span<uint8_t> record, const SlotList& list, int k, int slot) {
  EncodeInt(static_cast<int16_t>(slot), record.data() + list.pos - 1 + 2 * (k - 1));
}

namespace {

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, const FieldSpan& f) {
  return std::memcmp(a.data() + f.pos - 1, b.data() + f.pos - 1, static_cast<std::size_t>(f.width)) == 0;
}

void CopyField(std::span<const uint8_t> from, std::span<uint8_t> to, const FieldSpan& f) {
  std::memmove(to.data() + f.pos - 1, from.data() + f.pos - 1, static_cast<std::size_t>(f.width));
}

double ValueOf(std::span<const uint8_t> r, const FieldSpan& f) {
  const uint8_t* p = r.data() + f.pos - 1;
  return f.type == FieldSpan::kInt ? static_cast<double>(DecodeInt(p)) : static_cast<double>(DecodeSingle(p));
}

void SetValue(std::span<uint8_t> r, const FieldSpan& f, double v) {
  uint8_t* p = r.data() + f.pos - 1;
  if (f.type == FieldSpan::kInt) {
    EncodeInt(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)), p);
  } else {
    const double top = std::numeric_limits<float>::max();
    EncodeSingle(static_cast<float>(std::clamp(v, -top, top)), p);
  }
}

// The file's value plus this node's own difference. A count merged below zero
// is 0 (two callers took the same goods); a side already below zero (hull
// damage, a trapped vampire's hunger) lowers that floor to its own value.
double MergedCount(double base, double file, double mine) {
  const double merged = file + (mine - base);
  const double floor = std::min({0.0, file, mine});
  return std::max(merged, floor);
}

// A signed count: the magnitudes merged as counts, the sign from the side
// that changed it (both: this node's; neither: the base's).
double MergedSignedCount(double base, double file, double mine) {
  const double amount = MergedCount(std::fabs(base), std::fabs(file), std::fabs(mine));
  const bool base_negative = base < 0;
  const bool negative = (mine < 0) != base_negative ? mine < 0 : file < 0;
  return negative ? -amount : amount;
}

// Empties a unit: owner and numbers 0, texts as an emptied unit holds them.
void EmptyUnit(const std::vector<FieldSpan>& layout, const MergeUnit& unit, std::span<uint8_t> out) {
  for (const FieldSpan& f : layout) {
    if (f.pos != unit.owner && std::find(unit.members.begin(), unit.members.end(), f.pos) == unit.members.end()) {
      continue;
    }
    if (f.type == FieldSpan::kBytes) {
      const std::string text = FixedText(unit.emptied_text, f.width);
      std::memcpy(out.data() + f.pos - 1, text.data(), static_cast<std::size_t>(f.width));
    } else {
      SetValue(out, f, 0);
    }
  }
}

bool Contains(const std::vector<int>& list, int pos) {
  return std::find(list.begin(), list.end(), pos) != list.end();
}

// The slot in place k (1..places) of a list, 0 for an empty place.
int SlotAt(std::span<const uint8_t> r, const SlotList& list, int k) {
  const int v = DecodeInt(r.data() + list.pos - 1 + 2 * (k - 1));
  return IsSlot(v, list.max_slot) ? v : 0;
}

int CountOf(std::span<const uint8_t> r, const SlotList& list, int slot) {
  int n = 0;
  for (int k = 1; k <= list.places; ++k) n += SlotAt(r, list, k) == slot;
  return n;
}

// This node's additions and removals applied to the file's list in out.
bool MergeSlotList(const SlotList& list, std::span<const uint8_t> base, std::span<const uint8_t> mine,
                   std::span<uint8_t> out) {
  // Entries that name no slot are empty places.
  for (int k = 1; k <= list.places; ++k) SetPlace(out, list, k, SlotAt(out, list, k));
  std::vector<int> slots;
  for (int k = 1; k <= list.places; ++k) {
    for (const int v : {SlotAt(base, list, k), SlotAt(mine, list, k)}) {
      if (v != 0 && std::find(slots.begin(), slots.end(), v) == slots.end()) slots.push_back(v);
    }
  }
  // Removals first: they free places for the additions.
  for (const int v : slots) {
    const int in_base = CountOf(base, list, v);
    const int in_mine = CountOf(mine, list, v);
    if (in_mine >= in_base) continue;
    if (in_mine == 0) {
      // Removed wherever it stands in the file's list.
      for (int k = 1; k <= list.places; ++k) {
        if (SlotAt(out, list, k) == v) SetPlace(out, list, k, 0);
      }
      continue;
    }
    // One of several entries of the ship freed: the place this node freed.
    int to_remove = in_base - in_mine;
    for (int k = 1; k <= list.places && to_remove > 0; ++k) {
      if (SlotAt(base, list, k) == v && SlotAt(mine, list, k) != v && SlotAt(out, list, k) == v) {
        SetPlace(out, list, k, 0);
        --to_remove;
      }
    }
  }
  bool placed_all = true;
  for (const int v : slots) {
    if (CountOf(mine, list, v) <= CountOf(base, list, v)) continue;
    if (PlaceOf(out, list, v) != 0) continue;  // never listed twice
    // The place this node took when the file's list has it free, else the first free one.
    int place = 0;
    for (int k = 1; k <= list.places && place == 0; ++k) {
      if (SlotAt(mine, list, k) == v && SlotAt(base, list, k) != v && SlotAt(out, list, k) == 0) place = k;
    }
    if (place == 0) place = FreePlaceOf(out, list);
    if (place == 0) {
      placed_all = false;
      continue;
    }
    SetPlace(out, list, place, v);
  }
  return placed_all;
}

}  // namespace

MergeOutcome MergeRecord(const std::vector<FieldSpan>& layout, const MergeRules& rules,
                         std::span<const uint8_t> base, std::span<const uint8_t> file,
                         std::span<const uint8_t> mine, std::span<uint8_t> out) {
  if (out.data() != file.data()) std::memmove(out.data(), file.data(), file.size());
  auto field_at = [&](int pos) -> const FieldSpan* {
    for (const FieldSpan& f : layout) {
      if (f.pos == pos) return &f;
    }
    return nullptr;
  };
  const int list_end = rules.list.pos + 2 * rules.list.places;
  auto in_list = [&](const FieldSpan& f) { return rules.list.pos != 0 && f.pos >= rules.list.pos && f.pos < list_end; };

  // Units whose owner changed come whole from the side that changed it.
  std::vector<int> settled;
  for (const MergeUnit& unit : rules.units) {
    const FieldSpan* owner = field_at(unit.owner);
    if (owner == nullptr) continue;
    const bool mine_changed = !SameBytes(mine, base, *owner);
    const bool file_changed = !SameBytes(file, base, *owner);
    if (!mine_changed && !file_changed) continue;
    settled.push_back(unit.owner);
    settled.insert(settled.end(), unit.members.begin(), unit.members.end());
    if (!mine_changed) continue;  // the file's unit, already in out
    CopyField(mine, out, *owner);
    for (const int pos : unit.members) {
      if (const FieldSpan* f = field_at(pos)) CopyField(mine, out, *f);
    }
  }

  for (const FieldSpan& f : layout) {
    if (in_list(f) || Contains(settled, f.pos)) continue;
    if (SameBytes(mine, base, f)) continue;  // not changed here: the file's value
    if (SameBytes(file, base, f)) {          // changed here only
      CopyField(mine, out, f);
      continue;
    }
    const double b = ValueOf(base, f);
    const double fv = ValueOf(file, f);
    const double m = ValueOf(mine, f);
    if (Contains(rules.signed_counts, f.pos) && f.type != FieldSpan::kBytes) {
      SetValue(out, f, MergedSignedCount(b, fv, m));
      continue;
    }
    const bool count = Contains(rules.counts, f.pos) ||
                       (Contains(rules.markers, f.pos) && b >= 0 && fv >= 0 && m >= 0);
    if (count && f.type != FieldSpan::kBytes) {
      SetValue(out, f, MergedCount(b, fv, m));
    } else {
      CopyField(mine, out, f);
    }
  }

  // A unit whose count both sides lowered to below 1 together is gone, as a
  // fight that empties it leaves it.
  for (const MergeUnit& unit : rules.units) {
    const FieldSpan* count = unit.emptied_by != 0 ? field_at(unit.emptied_by) : nullptr;
    if (count == nullptr || Contains(settled, unit.owner)) continue;
    if (SameBytes(mine, base, *count) || SameBytes(file, base, *count)) continue;
    if (ValueOf(out, *count) < 1) EmptyUnit(layout, unit, out);
  }

  MergeOutcome outcome;
  if (rules.list.pos != 0) outcome.unplaced = !MergeSlotList(rules.list, base, mine, out);
  return outcome;
}

}  // namespace kx::store
