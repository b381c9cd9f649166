// kxlib: the library kx50 loads at start-up. It exports exactly three names:
// the daily maintenance KXMAINT, the path finder PATHFIND and the identity of
// the build it belongs to, KXLIB_IDENTITY. Everything else in it, the record
// store included, is hidden, so nothing of the library stands in for the
// program's own code; the six shared blocks it uses are the program's.
#include <exception>
#include <string>

#include "kxlib/kxlib.h"
#include "kxlib/maintenance.h"
#include "kxlib/path_finder.h"
#include "store/run_error.h"
#include "store/shared_blocks.h"

#define KXLIB_EXPORT __attribute__((visibility("default")))

namespace {

// Runs one operation. A run-time error does not cross into the program as an
// exception: its code, line and detail are left in DORPCH for the game to
// raise again.
template <class Operation>
void Guarded(Operation operation) noexcept {
  DORPCH.library_error = 0;
  DORPCH.library_error_location = 0;
  DORPCH.library_error_detail.clear();
  try {
    operation();
  } catch (const kx::RunError& e) {
    DORPCH.library_error = e.code();
    DORPCH.library_error_location = e.location();
    DORPCH.library_error_detail = e.what();
  } catch (const std::exception& e) {
    DORPCH.library_error = kx::kIllegalFunctionCall;
    DORPCH.library_error_detail = std::string("kxlib: ") + e.what();
  } catch (...) {
    DORPCH.library_error = kx::kIllegalFunctionCall;
    DORPCH.library_error_detail = "kxlib: unknown failure";
  }
}

}  // namespace

extern "C" {

KXLIB_EXPORT extern const kx::kxlib::LibraryIdentity KXLIB_IDENTITY;
const kx::kxlib::LibraryIdentity KXLIB_IDENTITY = kx::kxlib::kThisBuild;

KXLIB_EXPORT void KXMAINT() { Guarded(kx::kxlib::RunMaintenance); }

// A library without PATHFIND is built only for the tests of kx50's refusal.
#ifndef KXLIB_WITHOUT_PATHFIND
KXLIB_EXPORT void PATHFIND() { Guarded(kx::kxlib::FindPath); }
#endif

}  // extern "C"
