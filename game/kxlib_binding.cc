/*
 * Finds, checks and loads kxlib, then runs its two operations for the game. Load picks the path
 * and LoadFrom does the checking: file, load, build identity, block sizes, then the two entry
 * points, each failure ending in LibraryRefused. The binding that results is the single owner of
 * the dlopen handle, passed on by moves and closed by Unload. The operations take no arguments and
 * return nothing here, so an error comes back through the shared block DORPCH and is rethrown
 * after each call.
 */
#include "game/kxlib_binding.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "store/run_error.h"
#include "store/shared_blocks.h"

#ifndef KX_LIBRARY_INSTALL_DIR
#error "KX_LIBRARY_INSTALL_DIR must name the folder kxlib is installed in"
#endif

namespace kx::game {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& what) {
  throw LibraryRefused("cannot use the library " + path + ": " + what);
}

// The folder of the running program, or "" when the system does not say.
std::string ProgramFolder() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
  // counts as unknown.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof exe)) return "";
  const std::string path(exe, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The address of name in the loaded library itself; nullptr when the library
// has no such name (dlsym alone would also find one in a library it uses).
void* OwnSymbol(void* handle, const char* name) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) return nullptr;
  link_map* map = nullptr;
  Dl_info info{};
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  if (::dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // Both names come from the loader's entry for an object, so they match when the symbol lies in
  // this library and differ when it was found in a dependency.
  return std::strcmp(map->l_name, info.dli_fname) == 0 ? symbol : nullptr;
}

kxlib::Operation AsOperation(void* symbol) {
  kxlib::Operation operation = nullptr;
  static_assert(sizeof operation == sizeof symbol);
  // Copies the pointer's bytes, since C++ does not guarantee a cast from an object pointer to a
  // function pointer; the assertion above ensures the sizes agree.
  std::memcpy(&operation, &symbol, sizeof operation);
  return operation;
}

// Closes a library that is being refused.
struct CloseUnlessKept {
  // Null once ownership has passed to a KxlibBinding; the destructor then closes nothing.
  void* handle;
  ~CloseUnlessKept() {
    if (handle != nullptr) ::dlclose(handle);
  }
};

// A run-time error the library left in DORPCH, raised again on this side.
void RaiseLibraryError() {
  const int16_t code = DORPCH.library_error;
  if (code == 0) return;
  // Cleared before the throw, or the next operation that succeeds would raise this old error
  // again.
  DORPCH.library_error = 0;
  throw RunError(code, DORPCH.library_error_detail.str() + " (kxlib, line " +
                           std::to_string(DORPCH.library_error_location) + ")");
}

}  // namespace

std::vector<std::string> KxlibBinding::SearchPaths() {
  std::vector<std::string> paths;
  const std::string beside = ProgramFolder();
  if (!beside.empty()) paths.push_back(beside + "/" + kFileName);
  paths.push_back(std::string(KX_LIBRARY_INSTALL_DIR) + "/" + kFileName);
  return paths;
}

KxlibBinding KxlibBinding::Load() {
  const std::vector<std::string> paths = SearchPaths();
  std::string tried;
  for (const std::string& path : paths) {
    struct stat st;
    // The first file that exists decides: if LoadFrom refuses it, the exception leaves Load and
    // the second path is not tried.
    if (::stat(path.c_str(), &st) == 0) return LoadFrom(path);
    tried += (tried.empty() ? "" : " nor ") + path;
  }
  Refuse(kFileName, "not found (neither " + tried + " exists)");
}

KxlibBinding KxlibBinding::LoadFrom(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    Refuse(path, "not an absolute path (kxlib is loaded only from beside kx50 or from its install folder)");
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Kept at once, because building the message strings may change errno.
    const int err = errno;
    Refuse(path, err == ENOENT ? std::string("the file does not exist") : std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) Refuse(path, "not a regular file");

  ::dlerror();
  // RTLD_NOW makes an unresolved function fail here rather than in the middle of a game;
  // RTLD_LOCAL keeps the library's names from resolving symbols in libraries loaded later.
  CloseUnlessKept library{::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (library.handle == nullptr) {
    const char* why = ::dlerror();
    Refuse(path, std::string("it cannot be loaded: ") + (why ? why : "unknown reason"));
  }

  // The same build: the identity both were stamped with, and the blocks as
  // both compiled them.
  const auto* identity = static_cast<const kxlib::LibraryIdentity*>(OwnSymbol(library.handle, kxlib::kIdentitySymbol));
  if (identity == nullptr) Refuse(path, "it carries no build identity (it is not a kxlib of this game)");
  const kxlib::LibraryIdentity& mine = kxlib::kThisBuild;
  // The length is bounded by the array, so a build text without a terminator is not read past its
  // end.
  const std::size_t length = ::strnlen(identity->build, sizeof identity->build);
  const std::string theirs(identity->build, length);
  if (theirs != mine.build) {
    Refuse(path, "it belongs to another build (library " + theirs + ", kx50 " + mine.build + ")");
  }
  for (int b = 0; b < 6; ++b) {
    // Both sides work on the same blocks in memory, so a differing size would put fields at
    // different offsets.
    if (identity->block_sizes[b] != mine.block_sizes[b]) {
      Refuse(path, std::string("its shared block ") + kxlib::kBlockNames[b] + " has " +
                       std::to_string(identity->block_sizes[b]) + " bytes, kx50's " +
                       std::to_string(mine.block_sizes[b]));
    }
  }

  void* maintenance = OwnSymbol(library.handle, kxlib::kMaintenanceSymbol);
  if (maintenance == nullptr) Refuse(path, std::string("it has no ") + kxlib::kMaintenanceSymbol);
  void* path_finder = OwnSymbol(library.handle, kxlib::kPathFinderSymbol);
  if (path_finder == nullptr) Refuse(path, std::string("it has no ") + kxlib::kPathFinderSymbol);

  // Until here every refusal closes the library through the guard; from here the binding owns the
  // handle.
  void* handle = std::exchange(library.handle, nullptr);
  return KxlibBinding(path, handle, AsOperation(maintenance), AsOperation(path_finder));
}

// The source is left with null pointers, so its destructor does not close the library the new
// object uses.
KxlibBinding::KxlibBinding(KxlibBinding&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, nullptr)),
      maintenance_(std::exchange(other.maintenance_, nullptr)),
      path_finder_(std::exchange(other.path_finder_, nullptr)) {}

KxlibBinding& KxlibBinding::operator=(KxlibBinding&& other) noexcept {
  // Without this test, a self-assignment would unload the very library it is meant to keep.
  if (this != &other) {
    Unload();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, nullptr);
    maintenance_ = std::exchange(other.maintenance_, nullptr);
    path_finder_ = std::exchange(other.path_finder_, nullptr);
  }
  return *this;
}

KxlibBinding::~KxlibBinding() { Unload(); }

void KxlibBinding::Unload() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
  // The operations point into the library's code, which may be unmapped after dlclose, so they are
  // cleared along with the handle.
  maintenance_ = nullptr;
  path_finder_ = nullptr;
}

void KxlibBinding::RunMaintenance() const {
  // Reached on a binding that has been moved from.
  if (maintenance_ == nullptr) throw RunError(kIllegalFunctionCall, "kxlib is not loaded");
  maintenance_();
  RaiseLibraryError();
}

void KxlibBinding::FindPath() const {
  if (path_finder_ == nullptr) throw RunError(kIllegalFunctionCall, "kxlib is not loaded");
  path_finder_();
  RaiseLibraryError();
}

}  // namespace kx::game
