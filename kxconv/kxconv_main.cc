// kxconv: sets the BBS drop-file format in the kx50info of the current folder.
#include <exception>
#include <iostream>

#include "kxconv/configure.h"

int main() {
  try {
    return kx::kxconv::RunConfigure(std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kxconv: " << e.what() << "\n";
    return 1;
  }
}
