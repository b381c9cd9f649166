// A file of fixed-length records, numbered from 1, read and written whole with
// one positioned read or write per record. Files are opened shared: other
// copies of the game may have them open at the same time.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "store/codec.h"
#include "store/run_error.h"

namespace kx::store {

enum class Access {
  kReadWrite,  // an existing file, read and written
  kReadOnly,   // an existing file, read only (galcon.fil)
  kCreate,     // a new empty file, replacing any file of that name (set-up only)
};

// A folder the game's files are opened in; the current directory by default.
class Folder {
 public:
  Folder() = default;  // the current directory
  // Opens the folder at path; a missing folder is "File not found".
  static Folder Open(const std::string& path);
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
  int fd() const { return fd_; }

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_ = AT_FDCWD;
};

class RecordFile {
 public:
  // Opens the file called name (a plain file name without a folder part, else
  // "Bad file name specified") in folder with the given record length.
  static RecordFile Open(const std::string& name, int record_length, Access access,
                         const Folder& folder = Folder());
  // A record file over a descriptor opened elsewhere (the game's open
  // players.fil and galmap.fil, used by kxlib). Closing or destroying it
  // leaves the descriptor open; a negative fd is "file is not open".
  static RecordFile Borrow(int fd, int record_length, std::string name);
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  const std::string& name() const { return name_; }
  int record_length() const { return record_length_; }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }  // for locking; -1 once closed

  // Size of the file now, in bytes and in whole records.
  int64_t ByteSize() const;
  int32_t RecordCount() const { return static_cast<int32_t>(ByteSize() / record_length_); }

  // Reads record n (1 = the first) into out, which holds record_length bytes.
  // A record beyond the end is "Bad record number"; one cut short by the end
  // of the file is "Input past end of file".
  void Read(int32_t n, std::span<uint8_t> out) const;
  // Reads count records from record first on into out, in one call.
  void ReadRange(int32_t first, int32_t count, std::span<uint8_t> out) const;
  // Writes record n from in (record_length bytes). Record n may be at most one
  // beyond the last record; a write never leaves a gap of blank records.
  void Write(int32_t n, std::span<const uint8_t> in);
  // Writes count records from record first on from in, in one call; the same
  // rule for the end of the file as Write.
  void WriteRange(int32_t first, int32_t count, std::span<const uint8_t> in);

  template <class R>
    requires requires { R::kLength; }
  R Read(int32_t n) const {
    CheckLength(R::kLength);
    std::array<uint8_t, R::kLength> bytes;
    Read(n, bytes);
    return Decode<R>(bytes);
  }
  template <class R>
    requires requires { R::kLength; }
  void Write(int32_t n, const R& record) {
    CheckLength(R::kLength);
    Write(n, Encode(record));
  }

  // Records first..first+count-1 decoded, read in one call.
  template <class R>
    requires requires { R::kLength; }
  std::vector<R> ReadRecords(int32_t first, int32_t count) const {
    CheckLength(R::kLength);
    std::vector<R> records(static_cast<std::size_t>(count < 0 ? 0 : count));
    std::vector<uint8_t> bytes(records.size() * R::kLength);
    ReadRange(first, count, bytes);
    const std::span<const uint8_t> all(bytes);
    for (std::size_t i = 0; i < records.size(); ++i) {
      R::Fields(Decoder(all.subspan(i * R::kLength, R::kLength)), records[i]);
    }
    return records;
  }

  void Close();

 private:
  RecordFile(std::string name, int fd, int record_length, Access access, int64_t size,
             bool owns_fd = true)
      : name_(std::move(name)), fd_(fd), record_length_(record_length), access_(access),
        known_size_(size), owns_fd_(owns_fd) {}
  void CheckOpen() const;
  void CheckLength(int length) const;
  void CheckRange(int32_t first, int32_t count, std::size_t buffer) const;
  [[noreturn]] void Fail(int err, const std::string& what) const;

  std::string name_;
  int fd_ = -1;
  int record_length_ = 0;
  Access access_ = Access::kReadOnly;
  int64_t known_size_ = 0;  // bytes; refreshed when a write goes beyond it
  bool owns_fd_ = true;     // false for a borrowed descriptor: Close leaves it open
};

// The run-time error code for a failed system call's errno.
int16_t ErrorCodeOf(int err);

// Faults a test makes the store show, counted over every record file of the
// process: the write_fail-th record write from the arming on (Write,
// WriteRange and the save path's writes alike) fails with write_errno and
// writes nothing; the read_short-th record read comes back cut short, as from
// a file that ends in the middle of the record. 0 = no such fault; unarmed
// (the normal run) the store only counts.
struct StoreFaults {
  int64_t write_fail = 0;  // ordinal of the failing write; 0 = none
  int write_errno = 0;     // errno of that failure (EIO, ENOSPC, ...)
  int64_t read_short = 0;  // ordinal of the short read; 0 = none
  // Run just before the failing write is refused: what another node does
  // in the moment between this node's writes. Empty = nothing.
  std::function<void()> meanwhile = nullptr;
};
// Arms faults and starts both counts at 0 again.
void ArmStoreFaults(const StoreFaults& faults);
// Record writes and reads made since the last arming (attempts, the failing
// one included).
int64_t StoreWritesCounted();
int64_t StoreReadsCounted();

}  // namespace kx::store
