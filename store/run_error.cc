/*
 * Maps error codes to the trap's first line of text and fills in RunError.
 */
#include "store/run_error.h"

namespace kx {

const char* ErrorFirstLine(int code) {
  switch (code) {
    case kDeviceIo: return "Comm Port I/O Error";
    case kBadFileName: return "Bad file name specified";
    case kFileNotFound: return "File not found";
    case kPermissionDenied: return "Permission denied";
    default: return "";
  }
}

// The default for where is taken at the throw, so errors from RecordFile::Fail carry Fail's line.
RunError::RunError(int16_t code, const std::string& detail, std::source_location where)
    : std::runtime_error(detail),
      code_(code),
      location_(static_cast<int32_t>(where.line())),
      file_(where.file_name()) {}

}  // namespace kx
