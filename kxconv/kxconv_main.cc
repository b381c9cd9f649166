// kxconv: sets the BBS type in kx50info. Not built yet: it says so and stops.
// Until then kxsetup --bbs-type sets the type when a game folder is made.
#include <cstdio>

int main() {
  std::fputs("kxconv: not built yet; use kxsetup --bbs-type KEYWORD when making a game folder.\n", stderr);
  return 1;
}
