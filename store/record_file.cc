/*
 * Reads and writes fixed-length records at computed byte offsets and turns failed system calls
 * into RunErrors. A RecordFile comes from Open, which owns its descriptor, or from Borrow, which
 * does not. Single-record calls go through ReadRange and WriteRange, and both pass CheckRange
 * before any byte moves. Writes compare against the remembered known_size_ to refuse gaps, while
 * failed reads ask for the current size to tell a missing record from a cut one. The fault
 * settings and counts are shared by the whole process.
 */
#include "store/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kx::store {

int16_t ErrorCodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL: return kBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return kFileAccess;
  }
}

namespace {

// The armed faults and the counts since the arming.
StoreFaults armed_faults;
// Raised once for each range call that passes its checks, however many records or system calls it
// takes.
int64_t writes_counted = 0;
int64_t reads_counted = 0;

}  // namespace

void ArmStoreFaults(const StoreFaults& faults) {
  armed_faults = faults;
  writes_counted = 0;
  reads_counted = 0;
}

int64_t StoreWritesCounted() { return writes_counted; }
int64_t StoreReadsCounted() { return reads_counted; }

Folder Folder::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, as building the message may change errno.
    const int err = errno;
    throw RunError(ErrorCodeOf(err), path + ": " + std::strerror(err));
  }
  return Folder(fd);
}

// The source is left with AT_FDCWD, a negative value, so its destructor closes nothing.
Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, AT_FDCWD)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, AT_FDCWD);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// A slash would lead openat out of the folder, and an embedded NUL would cut the name short at
// c_str().
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

RecordFile RecordFile::Open(const std::string& name, int record_length, Access access,
                            const Folder& folder) {
  if (!IsPlainFileName(name)) throw RunError(kBadFileName, "\"" + name + "\": Bad file name specified");
  if (record_length < 1) throw RunError(kBadFileLength, name + ": record length must be positive");
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::kReadWrite: flags |= O_RDWR; break;
    case Access::kReadOnly: flags |= O_RDONLY; break;
    // The file is emptied by the open itself, so known_size_ starts at 0 and the first write must
    // be record 1.
    case Access::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::openat(folder.fd(), name.c_str(), flags, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    throw RunError(ErrorCodeOf(err), name + ": " + std::strerror(err));
  }
  struct stat st;
  // A read-only open also succeeds on a directory, so the file type is tested here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunError(kFileAccess, name + ": not a regular file");
  }
  return RecordFile(name, fd, record_length, access, static_cast<int64_t>(st.st_size));
}

RecordFile RecordFile::Borrow(int fd, int record_length, std::string name) {
  if (record_length < 1) throw RunError(kBadFileLength, name + ": record length must be positive");
  if (fd < 0) throw RunError(kFileAccess, name + ": file is not open");
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    throw RunError(ErrorCodeOf(err), name + ": " + std::strerror(err));
  }
  // Read and write access is assumed; if the descriptor was opened read only, a write gets as far
  // as pwrite and fails there.
  return RecordFile(std::move(name), fd, record_length, Access::kReadWrite,
                    static_cast<int64_t>(st.st_size), false);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      record_length_(other.record_length_),
      access_(other.access_),
      known_size_(other.known_size_),
      owns_fd_(other.owns_fd_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    // Gives up this object's own descriptor before it is overwritten; the test for self-move keeps
    // the file from being closed under itself.
    Close();
    name_ = std::move(other.name_);
    fd_ = std::exchange(other.fd_, -1);
    record_length_ = other.record_length_;
    access_ = other.access_;
    known_size_ = other.known_size_;
    owns_fd_ = other.owns_fd_;
  }
  return *this;
}

RecordFile::~RecordFile() { Close(); }

// Can be called repeatedly: after the first call fd_ is -1, and reads or writes then raise "file
// is not open".
void RecordFile::Close() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  fd_ = -1;
}

void RecordFile::CheckOpen() const {
  if (fd_ < 0) throw RunError(kFileAccess, name_ + ": file is not open");
}

void RecordFile::CheckLength(int length) const {
  if (length != record_length_) {
    throw RunError(kBadFileLength, name_ + ": opened with records of " +
                                       std::to_string(record_length_) + " bytes, not " +
                                       std::to_string(length));
  }
}

void RecordFile::Fail(int err, const std::string& what) const {
  throw RunError(ErrorCodeOf(err), name_ + ": " + what + ": " + std::strerror(err));
}

int64_t RecordFile::ByteSize() const {
  CheckOpen();
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno, "cannot read its size");
  return static_cast<int64_t>(st.st_size);
}

// A negative count must be refused before the cast to size_t, which would make it huge. Three
// records of 128 bytes need a buffer of exactly 384; a count of 0 with an empty buffer passes.
void RecordFile::CheckRange(int32_t first, int32_t count, std::size_t buffer) const {
  CheckOpen();
  if (first < 1 || count < 0) {
    throw RunError(kBadRecordNumber, name_ + ": record " + std::to_string(first) + " does not exist");
  }
  if (buffer != static_cast<std::size_t>(count) * static_cast<std::size_t>(record_length_)) {
    throw RunError(kBadFileLength, name_ + ": buffer of " + std::to_string(buffer) +
                                       " bytes for " + std::to_string(count) + " records of " +
                                       std::to_string(record_length_));
  }
}

void RecordFile::Read(int32_t n, std::span<uint8_t> out) const { ReadRange(n, 1, out); }

void RecordFile::ReadRange(int32_t first, int32_t count, std::span<uint8_t> out) const {
  CheckRange(first, count, out.size());
  // With 128-byte records, record 3 starts at byte 256. The cast comes first so the product is
  // computed as off_t.
  const off_t offset = static_cast<off_t>(first - 1) * record_length_;
  // An armed short read ends half way through the first record asked for.
  const bool cut = ++reads_counted == armed_faults.read_short && !out.empty();
  // For 128-byte records 65 bytes are read, which the code below reports as a record cut short.
  const std::size_t want = cut ? static_cast<std::size_t>(record_length_ / 2 + 1) : out.size();
  std::size_t done = 0;
  while (done < want) {
    // pread may return fewer bytes than asked, hence the loop; it leaves the descriptor's file
    // position alone.
    const ssize_t got = ::pread(fd_, out.data() + done, want - done,
                                offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot read record " + std::to_string(first));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // On the failing paths below, out may already hold part of the data.
  if (done == out.size()) return;
  // Where the file ends: where the read stopped, or before it when the read
  // began beyond the end. The record missing is the first one asked for that
  // the file does not hold whole.
  const int64_t end = std::min<int64_t>(ByteSize(), offset + static_cast<off_t>(done));
  // Reading records 2 to 4 of 128 bytes from a 300-byte file stops at end = 300: whole is 2,
  // missing is 3, and since record 3 starts at 256 it is cut short. In a 256-byte file the same
  // read finds record 3 beyond the end.
  const int32_t whole = static_cast<int32_t>(end / record_length_);
  const int32_t missing = std::max(first, whole + 1);
  const std::string count_text = " (the file holds " + std::to_string(whole) + " whole records)";
  if (end <= static_cast<int64_t>(missing - 1) * record_length_) {
    throw RunError(kBadRecordNumber,
                   name_ + ": record " + std::to_string(missing) + " is beyond the end of the file" + count_text);
  }
  throw RunError(kPastEndOfFile,
                 name_ + ": record " + std::to_string(missing) + " is cut short by the end of the file" + count_text);
}

void RecordFile::Write(int32_t n, std::span<const uint8_t> in) { WriteRange(n, 1, in); }

void RecordFile::WriteRange(int32_t first, int32_t count, std::span<const uint8_t> in) {
  const int32_t n = first;
  CheckRange(first, count, in.size());
  if (access_ == Access::kReadOnly) {
    throw RunError(kPermissionDenied, name_ + ": opened read only; record " + std::to_string(n) + " not written");
  }
  const int64_t offset = static_cast<int64_t>(n - 1) * record_length_;
  // An offset equal to the size appends. With 128-byte records and 256 known bytes, record 3
  // (offset 256) passes at once, while record 4 (offset 384) forces a fresh look at the size.
  if (offset > known_size_) {
    known_size_ = ByteSize();  // another copy of the game may have added records
    if (offset > known_size_) {
      throw RunError(kBadRecordNumber, name_ + ": record " + std::to_string(n) +
                                           " is beyond the end of the file (" +
                                           std::to_string(known_size_ / record_length_) + " records)");
    }
  }
  // The count is raised before the comparison, so a write_fail of 0 never matches.
  if (++writes_counted == armed_faults.write_fail) {
    // Runs with this write already counted, so writes made inside it get later ordinals.
    if (armed_faults.meanwhile) armed_faults.meanwhile();
    Fail(armed_faults.write_errno, "cannot write record " + std::to_string(n));
  }
  std::size_t done = 0;
  while (done < in.size()) {
    const ssize_t put = ::pwrite(fd_, in.data() + done, in.size() - done,
                                 static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot write record " + std::to_string(n));
    }
    // Treated as a full disk, since retrying a write that makes no progress could loop forever.
    if (put == 0) Fail(ENOSPC, "cannot write record " + std::to_string(n));
    done += static_cast<std::size_t>(put);
  }
  // Reached only after the whole range is written; rewriting earlier records leaves the known size
  // as it is.
  const int64_t end = offset + static_cast<int64_t>(in.size());
  if (end > known_size_) known_size_ = end;
}

}  // namespace kx::store
