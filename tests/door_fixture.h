// A call attached to the door with its drop file read: remote on a fake line
// (kx.def speed 2400) or local (speed "Local"), in a temporary game folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "door/door.h"
#include "store/record_file.h"
#include "store/shared_blocks.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"

namespace kx::testing {

class DoorTest : public ::testing::Test {
 protected:
  // Starts the call; seconds_left goes into kx.def.
  void Start(const std::string& speed = "2400", int seconds_left = 3600) {
    temp_ = std::make_unique<TempFolder>("kxdoor");
    dir_ = temp_->path();
    folder_ = store::Folder::Open(dir_);
    std::ofstream(dir_ + "/kx.def") << "Test Caller\n" << speed << "\n" << seconds_left << "\n";
    world_ = std::make_unique<CallWorld>(&folder_);
    seen_ = 0;
    ResetSharedBlocks();
    door::Attach(world_->seams());
    STRINGS.bbs_type = "KXDEF";
    door::ReadDropFile("COM1");
    last_key_time = call_start;
  }
  void TearDown() override {
    door::Detach();
  }
  CallWorld& w() { return *world_; }
  // Everything the caller received since the last call of Sent().
  std::string Sent() {
    std::string s = w().caller.bytes.substr(seen_);
    seen_ = w().caller.bytes.size();
    return s;
  }
  std::string Log() const {
    std::ifstream in(dir_ + "/kx50.ERR", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& dir() const { return dir_; }

 private:
  std::unique_ptr<TempFolder> temp_;
  std::string dir_;
  store::Folder folder_;
  std::unique_ptr<CallWorld> world_;
  std::size_t seen_ = 0;
};

inline const std::string kEsc = "\x1b";
inline const std::string kYellow = kEsc + "[1;33;40m";
inline const std::string kCyan = kEsc + "[1;36;40m";

}  // namespace kx::testing
