// The caller's line of a remote call. COM1 and COM2 of the command line name
// the device in the environment: KX50_COM1 and KX50_COM2 hold its path
// (defaults /dev/ttyS0 and /dev/ttyS1). The value "-" makes the line the
// program's own standard input and output, which is how BBS software on Linux
// hands a door its telnet or SSH caller. "fd:N" is a socket the BBS hands
// down as descriptor N, and "tcp:HOST:PORT" a port the BBS opened for the
// door to connect to; on both the door speaks telnet (negotiation from the
// caller dropped, a data byte 255 sent twice, CR NUL and CR LF read as CR),
// and the connection closed or reset is the carrier lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/seams.h"

namespace kx::door {

// The device path for com_port ("COM1:" or "COM2:", the colon optional, any
// case), or "-" for standard input and output. Any other port name is
// RunError kBadFileName.
std::string CallerDevicePath(std::string_view com_port);

// True when com_port's line is standard input and output: then the terminal
// the program runs in, if any, is the caller's and no local console is shown.
bool CallerLineIsStdio(std::string_view com_port);

// Opens the caller's line for com_port at baud bits per second (unknown speeds
// run at 9600). A serial device is set raw, 8 data bits, no parity, 1 stop
// bit, modem lines ignored on open and no flow control; a terminal on standard
// input is set raw for the call and restored afterwards. Failures: a missing
// device is RunError kBadFileName, one the program may not open
// kPermissionDenied, any other failure kDeviceIo. A socket value that names
// no open socket (fd:) or no reachable host name (tcp:) is kBadFileName; a
// connection refused or not made within 10 seconds is kDeviceIo.
std::unique_ptr<Line> OpenCallerLine(std::string_view com_port, int baud);

}  // namespace kx::door
