// kxconv: the sysop's choice of the BBS drop-file format. Shows the BBS type
// stored in kx50info, lists the five choices, reads the choice as a number and
// writes the matching keyword into bytes 58-62 of the configuration record;
// every other byte of the record is written back as it was read.
#pragma once

#include <istream>
#include <ostream>

#include "store/record_file.h"

namespace kx::kxconv {

// Runs the utility on the kx50info of folder: the screen goes to out, the
// answer is read from in, a failure is one line on err. Returns the exit
// status: 0 once record 1 is written back; 1 when kx50info is missing, holds
// no record 1, cannot be written, or in ends before a number was typed. On
// failure nothing is created and nothing is written.
int RunConfigure(std::istream& in, std::ostream& out, std::ostream& err,
                 const store::Folder& folder = store::Folder());

}  // namespace kx::kxconv
