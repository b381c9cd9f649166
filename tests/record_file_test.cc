// Record files: opening, reading and writing whole records, and the errors.
#include "store/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "store/game_files.h"
#include "store/records.h"
#include "tests/game_folder.h"

namespace kx::store {
namespace {

using testing::GameFolder;

// The code of the run-time error that f raises, or 0 when it raises none.
template <class F>
int ErrorOf(F f) {
  // Only RunError is turned into a code. Another exception type passes through and fails the
  // calling test instead of being read as 0.
  try {
    f();
  } catch (const RunError& e) {
    // These two checks run for each error caught here, so a test that compares only the code also
    // proves that the error has a message and a source line.
    EXPECT_NE(std::string(e.what()), "");
    EXPECT_GT(e.location(), 0);
    return e.code();
  }
  return 0;
}

// Asks the file system and not RecordFile, so a size check does not depend on the class under
// test.
std::uintmax_t SizeOf(const GameFolder& g, const char* name) { return std::filesystem::file_size(g.File(name)); }

TEST(RecordFile, ReadsAndWritesWholeRecordsByNumber) {
  GameFolder g;
  // The record length is given at open and fixes where each record lies: record n starts at byte
  // 108 * (n - 1).
  RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  EXPECT_EQ(map.RecordCount(), GameFolder::kSectors);
  EXPECT_EQ(map.Read<SectorRecord>(7).port_class, 5);
  // The record is read, changed in two fields and written back whole, since Write replaces all 108
  // bytes.
  SectorRecord s = map.Read<SectorRecord>(8);
  s.sector_mines = 12;
  s.occupants(3) = 4;
  map.Write(8, s);
  EXPECT_EQ(map.Read<SectorRecord>(8), s);
  EXPECT_EQ(map.Read<SectorRecord>(9), GameFolder::Sector(9));  // its neighbours untouched
  EXPECT_EQ(map.Read<SectorRecord>(7), GameFolder::Sector(7));
  // Overwriting an existing record must leave the length as it was, 108 * 10 = 1080 bytes.
  EXPECT_EQ(SizeOf(g, "galmap.fil"), 108u * GameFolder::kSectors);
}

TEST(RecordFile, AnotherOpenOfTheSameFileSeesEveryWriteAtOnce) {
  GameFolder g;
  // Both handles stay open for the whole test. The read through b can only match if a's write
  // reaches the file without waiting for a flush or a close.
  RecordFile a = RecordFile::Open("players.fil", 128, Access::kReadWrite, g.folder());
  RecordFile b = RecordFile::Open("players.fil", 128, Access::kReadWrite, g.folder());
  PlayerRecord p = NewPlayerRecord("Ann", "Starling", FreePlayerRecord().reserved_49, 0);
  a.Write(3, p);
  EXPECT_EQ(b.Read<PlayerRecord>(3), p);
}

TEST(RecordFile, ReadRangeReadsManyRecordsInOneCall) {
  GameFolder g;
  RecordFile con = RecordFile::Open("galcon.fil", 12, Access::kReadOnly, g.folder());
  std::vector<uint8_t> bytes(12 * GameFolder::kSectors);
  con.ReadRange(1, GameFolder::kSectors, bytes);
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    // Record numbers start at 1 but byte offsets at 0, so record 2 is bytes 12 to 23 of the
    // buffer.
    const auto r = Decode<ConnectionRecord>(std::span(bytes).subspan(12 * (s - 1), 12));
    EXPECT_EQ(r, GameFolder::Connections(s)) << "sector " << s;
  }
  // The buffer has room for all 11 records, so the error comes from the file's end and not from a
  // buffer that is too small.
  std::vector<uint8_t> one_too_many(12 * (GameFolder::kSectors + 1));
  EXPECT_EQ(ErrorOf([&] { con.ReadRange(1, GameFolder::kSectors + 1, one_too_many); }), kBadRecordNumber);
}

TEST(RecordFile, RecordsOutsideTheFileAreErrorsNeverBlankRecords) {
  GameFolder g;
  RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // Record 11 is just past the end; 0 and -1 lie before the first record. All three give the same
  // code.
  EXPECT_EQ(ErrorOf([&] { map.Read<SectorRecord>(GameFolder::kSectors + 1); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { map.Read<SectorRecord>(0); }), kBadRecordNumber);
  EXPECT_EQ(ErrorOf([&] { map.Read<SectorRecord>(-1); }), kBadRecordNumber);
  // A write may add the next record but never leave a gap of blank records.
  EXPECT_EQ(ErrorOf([&] { map.Write(GameFolder::kSectors + 2, SectorRecord()); }), kBadRecordNumber);
  // The refused write of record 12 must not have lengthened the file.
  EXPECT_EQ(SizeOf(g, "galmap.fil"), 108u * GameFolder::kSectors);
  // Record 11 directly follows the last one, so this write is allowed and the file grows from 1080
  // to 1188 bytes.
  EXPECT_EQ(ErrorOf([&] { map.Write(GameFolder::kSectors + 1, SectorRecord()); }), 0);
  EXPECT_EQ(SizeOf(g, "galmap.fil"), 108u * (GameFolder::kSectors + 1));
}

TEST(RecordFile, ARecordCutShortByTheEndOfTheFileIsAnError) {
  GameFolder g;
  // 108 * 9 + 50 = 1022 bytes: nine whole records and the first 50 bytes of a tenth.
  std::filesystem::resize_file(g.File("galmap.fil"), 108 * 9 + 50);
  RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // The count is rounded down, so the partial record is not counted, and record 9 before it stays
  // readable.
  EXPECT_EQ(map.RecordCount(), 9);
  EXPECT_EQ(ErrorOf([&] { map.Read<SectorRecord>(9); }), 0);
  try {
    map.Read<SectorRecord>(10);
    FAIL() << "no error";
  } catch (const RunError& e) {
    // Part of record 10 exists, which is why the code differs from the kBadRecordNumber of a
    // record that is wholly absent.
    EXPECT_EQ(e.code(), kPastEndOfFile);
    EXPECT_NE(std::string(e.what()).find("galmap.fil: record 10"), std::string::npos) << e.what();
  }
}

TEST(RecordFile, OpenFailuresCarryTheGamesErrorCodes) {
  GameFolder g;
  std::filesystem::create_directory(g.File("adir"));
  // A name must be a plain file name inside the folder: empty names, ".." and names with a slash
  // are refused as names, even where the path would lead to a real file. A directory has a valid
  // name and fails later, as an access error.
  const std::pair<const char*, int> cases[] = {
      {"nosuch.fil", kFileNotFound},
      {"", kBadFileName},
      {"..", kBadFileName},
      {"sub/galmap.fil", kBadFileName},
      {"../galmap.fil", kBadFileName},
      {"adir", kFileAccess},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(ErrorOf([&] { RecordFile::Open(name, 108, Access::kReadWrite, g.folder()); }), code) << name;
  }
  // A missing folder gives the same code as a missing file.
  EXPECT_EQ(ErrorOf([&] { Folder::Open(g.File("missing-folder")); }), kFileNotFound);
}

TEST(RecordFile, AReadOnlyFileRefusesWrites) {
  GameFolder g;
  RecordFile con = RecordFile::Open("galcon.fil", 12, Access::kReadOnly, g.folder());
  EXPECT_EQ(ErrorOf([&] { con.Write(1, ConnectionRecord()); }), kPermissionDenied);
  // The failed write must leave record 1 unchanged and the file still usable for reading.
  EXPECT_EQ(con.Read<ConnectionRecord>(1), GameFolder::Connections(1));
}

TEST(RecordFile, AFileTheSystemRefusesIsPermissionDenied) {
  GameFolder g;
  ::chmod(g.File("players.fil").c_str(), 0444);
  const auto open_it = [&] { return ErrorOf([&] { RecordFile::Open("players.fil", 128, Access::kReadWrite, g.folder()); }); };
  // Mode 0444 stops an ordinary user but not root, so root needs the child process below. The
  // child gives up its group before its user, because after setuid it could no longer change its
  // group. It exits with 3 when that fails and 1 when the error code is wrong, so only 0 passes.
  if (::geteuid() != 0) {
    EXPECT_EQ(open_it(), kPermissionDenied);
    return;
  }
  // Root may open any file: try it as an ordinary user in a child process.
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
        std::_Exit(open_it() == kPermissionDenied ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RecordFile, SystemErrorsMapToTheGamesCodes) {
  const std::pair<int, int> cases[] = {
      {ENOENT, kFileNotFound}, {ENOTDIR, kFileNotFound},     {EACCES, kPermissionDenied},
      {EPERM, kPermissionDenied}, {EROFS, kPermissionDenied}, {ENAMETOOLONG, kBadFileName},
      {ENOSPC, kDiskFull},     {EIO, kFileAccess},           {EISDIR, kFileAccess},
  };
  // Calls the mapping directly, which covers errors such as a full disk that are hard to cause on
  // a real file.
  for (const auto& [err, code] : cases) EXPECT_EQ(ErrorCodeOf(err), code) << err;
}

TEST(RecordFile, TheRecordLengthMustMatchTheRecordType) {
  GameFolder g;
  RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // Record 1 exists, so the error can only come from the length: a PlayerRecord takes 128 bytes
  // and this file was opened with 108.
  EXPECT_EQ(ErrorOf([&] { map.Read<PlayerRecord>(1); }), kBadFileLength);
  EXPECT_EQ(ErrorOf([&] { map.Write(1, PlayerRecord()); }), kBadFileLength);
}

TEST(RecordFile, ErrorsNameTheFileAndTheRaisingLine) {
  GameFolder g;
  RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadOnly, g.folder());
  try {
    map.Read<SectorRecord>(11);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()),
              "galmap.fil: record 11 is beyond the end of the file (the file holds 10 whole records)");
    // This is the source file that raised the error, not the data file. Only part of it is
    // compared, since the path in front depends on the build.
    EXPECT_NE(std::string(e.file()).find("record_file.cc"), std::string::npos);
  }
}

// A file cut short: the detail names the first record asked for that the
// file does not hold whole, and the whole records it does hold.
TEST(RecordFile, AReadPastTheEndNamesTheMissingRecordAndWhatTheFileHolds) {
  // 1134 is 10 * 108 + 54, so record 11 starts at byte 1080 and is cut in half, while record 12
  // would start at 1188, past the end. 594 is 5 * 108 + 54: a read of records 3 to 6 finds 3 to 5
  // whole and must name 6. With 540 bytes, records 9 and 10 are both absent and the first, 9, is
  // named.
  const struct {
    off_t size;     // bytes left of galmap.fil's ten records
    int32_t first;  // the first record read
    int32_t count;
    int code;
    const char* detail;
  } cases[] = {
      {1080, 11, 1, kBadRecordNumber, "record 11 is beyond the end of the file (the file holds 10 whole records)"},
      {1080, 12, 1, kBadRecordNumber, "record 12 is beyond the end of the file (the file holds 10 whole records)"},
      {1134, 11, 1, kPastEndOfFile, "record 11 is cut short by the end of the file (the file holds 10 whole records)"},
      {1134, 12, 1, kBadRecordNumber, "record 12 is beyond the end of the file (the file holds 10 whole records)"},
      {594, 3, 4, kPastEndOfFile, "record 6 is cut short by the end of the file (the file holds 5 whole records)"},
      {540, 9, 2, kBadRecordNumber, "record 9 is beyond the end of the file (the file holds 5 whole records)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, records " << c.first << ".." << c.first + c.count - 1);
    // Each case cuts the file to its own size, so it needs a fresh folder.
    GameFolder g;
    ASSERT_EQ(::truncate(g.File("galmap.fil").c_str(), c.size), 0);
    RecordFile map = RecordFile::Open("galmap.fil", 108, Access::kReadOnly, g.folder());
    std::vector<uint8_t> bytes(static_cast<std::size_t>(c.count) * 108);
    try {
      map.ReadRange(c.first, c.count, bytes);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), std::string("galmap.fil: ") + c.detail);
    }
  }
}

TEST(RecordFile, CreateStartsAnEmptyFile) {
  GameFolder g;
  // The folder already has a galmap.fil with ten records; kCreate must empty it rather than keep
  // them.
  RecordFile f = RecordFile::Open("galmap.fil", 108, Access::kCreate, g.folder());
  EXPECT_EQ(f.RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { f.Read<SectorRecord>(1); }), kBadRecordNumber);
}

TEST(RecordFile, AClosedFileIsAnErrorNotACrash) {
  GameFolder g;
  RecordFile f = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  f.Close();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(ErrorOf([&] { f.Read<SectorRecord>(1); }), kFileAccess);
  RecordFile moved = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // Moving hands the open file to target and leaves moved in the closed state, so the read through
  // moved below gives the same error as a read after Close.
  RecordFile target = std::move(moved);
  EXPECT_EQ(target.Read<SectorRecord>(2).port_class, 1);
  EXPECT_EQ(ErrorOf([&] { moved.Read<SectorRecord>(1); }), kFileAccess);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace kx::store

namespace kx::store {
namespace {

TEST(GameFiles, ConfigurationCountsMustBePositive) {
  for (const auto& [players, sectors] : {std::pair{0, 10}, {5, 0}, {-1, 10}, {5, -32768}}) {
    testing::GameFolder g;
    ConfigRecord c = testing::GameFolder::Config();
    c.max_players = static_cast<int16_t>(players);
    c.sector_count = static_cast<int16_t>(sectors);
    // The temporary RecordFile ends with this statement, so the bad configuration is in place
    // before the file is opened again.
    RecordFile::Open(kInfoFile, 62, Access::kReadWrite, g.folder()).Write(1, c);
    // Taken after the test's own write, so an equal time at the end shows that rejecting the
    // record did not write to the file.
    const auto before = std::filesystem::last_write_time(g.File(kInfoFile));
    RecordFile info = RecordFile::Open(kInfoFile, 62, Access::kReadWrite, g.folder());
    try {
      ReadConfigRecord(info);
      ADD_FAILURE() << players << " players, " << sectors << " sectors accepted";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kBadGameData);
      EXPECT_NE(std::string(e.what()).find("kx50info"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::last_write_time(g.File(kInfoFile)), before);
  }
  // The unchanged configuration must be accepted, or the loop above would also pass if every
  // record were refused.
  testing::GameFolder g;
  EXPECT_EQ(ReadConfigRecord(RecordFile::Open(kInfoFile, 62, Access::kReadOnly, g.folder())),
            testing::GameFolder::Config());
}

TEST(GameFiles, AFileShorterThanTheConfigurationNeedsIsAnError) {
  testing::GameFolder g;
  // One byte short of ten records, 1079 bytes, leaves nine whole ones: a need for 10 fails and a
  // need for 9 passes.
  std::filesystem::resize_file(g.File(kSectorFile), 108 * 10 - 1);
  RecordFile map = RecordFile::Open(kSectorFile, 108, Access::kReadWrite, g.folder());
  EXPECT_THROW(CheckRecordCount(map, 10), RunError);
  EXPECT_NO_THROW(CheckRecordCount(map, 9));
}

TEST(GameFiles, TheConnectionTableHoldsRecordsUpToTheSectorCount) {
  testing::GameFolder g;
  RecordFile con = RecordFile::Open(kConnectionFile, 12, Access::kReadOnly, g.folder());
  const auto table = LoadConnectionTable(con, 7);  // records 8-10 are never loaded
  ASSERT_EQ(table.size(), 7u);
  // The table starts at index 0, so sector s is at s - 1.
  for (int s = 1; s <= 7; ++s) EXPECT_EQ(table[static_cast<std::size_t>(s - 1)], testing::GameFolder::Connections(s));
  // The file holds ten records, so asking for 11 must throw rather than return a shorter table.
  EXPECT_THROW(LoadConnectionTable(con, 11), RunError);
}

}  // namespace
}  // namespace kx::store
