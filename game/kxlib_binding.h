// kx50's binding of kxlib, the library with the daily maintenance and the
// path finder, loaded at start-up. The library is taken from beside the
// running program or from the install folder fixed when the game was built,
// never from the current directory (a game folder) or the library search
// path, so a game folder can never supply code. A library that is missing,
// belongs to another build or lacks one of its operations is refused.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "kxlib/kxlib.h"

namespace kx::game {

// kxlib could not be used. what() is one line for the local console that
// names the library file and what is wrong with it ("cannot use the library
// /opt/kx/kxlib.so: it has no PATHFIND"); the game does not start.
class LibraryRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KxlibBinding {
 public:
  static constexpr const char* kFileName = "kxlib.so";

  // Where kxlib is looked for, in this order: beside the running program,
  // then in the install folder. Both are absolute paths.
  static std::vector<std::string> SearchPaths();
  // Binds the first library of SearchPaths() that exists.
  static KxlibBinding Load();
  // Binds the library at path, which must be absolute.
  static KxlibBinding LoadFrom(const std::string& path);

  KxlibBinding(KxlibBinding&& other) noexcept;
  KxlibBinding& operator=(KxlibBinding&& other) noexcept;
  KxlibBinding(const KxlibBinding&) = delete;
  KxlibBinding& operator=(const KxlibBinding&) = delete;
  ~KxlibBinding();

  const std::string& path() const { return path_; }

  // KXMAINT, then a run-time error it met raised again as a RunError.
  void RunMaintenance() const;
  // PATHFIND, then a run-time error it met raised again as a RunError.
  void FindPath() const;

 private:
  KxlibBinding(std::string path, void* handle, kxlib::Operation maintenance, kxlib::Operation path_finder)
      : path_(std::move(path)), handle_(handle), maintenance_(maintenance), path_finder_(path_finder) {}
  void Unload();

  std::string path_;
  void* handle_ = nullptr;  // from dlopen
  kxlib::Operation maintenance_ = nullptr;
  kxlib::Operation path_finder_ = nullptr;
};

}  // namespace kx::game
