// kx50: the game program. Only the record store is built so far; the door
// layer and the game itself follow, so this program says so and stops.
#include <cstdio>

int main() {
  std::fputs("kx50: Kestrava 5.0 is not playable in this build yet: only the record store and the\n"
             "galaxy set-up tool (kxsetup) are built.\n",
             stderr);
  return 1;
}
