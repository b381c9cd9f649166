// A call to the real kx50 over a pseudo-terminal, for the tests that run the
// program itself: the caller's side of the line (the master of a pty pair),
// the start of kx50 in a game folder with its line on the pty device or on
// standard input/output, and the wait for its end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kx::testing {

// The caller's side of one line: the master of a pseudo-terminal pair and what
// has arrived on it. The master is close-on-exec, so that no kx50 holds a
// caller's side open.
class PtyLine {
 public:
  // Opens the pair; master() is -1 when that failed.
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Reads until text has arrived after the text waited for last (true), or
  // seconds have passed or the line has ended (false). The Crystal Vortex's
  // question on the way is answered with an empty answer (not entered).
  bool WaitFor(const std::string& text, double seconds);
  // Writes keys on the line; a short or failed write fails the test.
  void Type(const std::string& keys);
  // The caller hangs up: the master side is closed (once).
  void HangUp();
  // Forgets what has arrived so far.
  void ClearReceived();

  int master() const { return master_; }
  // The slave device kx50 opens as the caller's line, e.g. "/dev/pts/7".
  const std::string& slave() const { return slave_; }
  // Everything read from the line so far.
  const std::string& received() const { return received_; }

 private:
  int master_ = -1;          // -1 = closed or never opened
  std::string slave_;
  std::string received_;
  std::size_t from_ = 0;     // offset in received_ just after the text waited for last
  std::size_t vortex_from_ = 0;  // offset in received_ just after the vortex question answered last

  // Passes the vortex by when its question has arrived and text is not it.
  void AnswerVortex(const std::string& text);
};

// Starts program (kx50) COM1 in folder with KX50_COM1=slave, its standard
// input, output and error on /dev/null, in a session of its own (no terminal).
// The process id, or -1 when fork failed.
pid_t SpawnOnLine(const std::string& program, const std::string& folder, const std::string& slave);

// Starts program (kx50) with arg in folder, its standard input and output on
// slave and KX50_COM1=- (the line a BBS hands a door on standard
// input/output); standard error goes to errors. -1 when fork failed.
pid_t SpawnOnStdio(const std::string& program, const std::string& folder, const std::string& slave,
                   const char* arg, const std::string& errors = "/dev/null");

// Waits for the process to end: its exit status (128 + signal when killed),
// and pid becomes -1; or -1 after seconds, pid kept.
int WaitExit(pid_t& pid, double seconds);

// Kills a process still running (pid > 0) and reaps it; pid becomes -1.
void KillAndReap(pid_t& pid);

// One node of a game: program (kx50) COM1 started in a game folder, its
// caller's line a pseudo-terminal of its own; the caller hangs up and the
// program is ended with the object.
class PtyNode {
 public:
  // Starts program in folder with the drop file as it is (in the folder, or
  // where KX50_DROP_DIR says).
  PtyNode(const std::string& program, const std::string& folder);
  // Writes the kx.def of a remote caller named caller into folder, then starts
  // program there.
  PtyNode(const std::string& program, const std::string& folder, const std::string& caller);
  ~PtyNode();
  PtyNode(const PtyNode&) = delete;
  PtyNode& operator=(const PtyNode&) = delete;

  // Reads until text has arrived after what was waited for last.
  bool WaitFor(const std::string& text, double seconds = 15) { return line_.WaitFor(text, seconds); }
  void Type(const std::string& keys) { line_.Type(keys); }
  // Types keys, then waits for text.
  bool Answer(const std::string& keys, const std::string& text);
  // The program's exit status, or -1 after seconds.
  int WaitExit(double seconds = 10) { return testing::WaitExit(pid_, seconds); }
  // Quits at the prompt and waits for the end: the exit status, -2 when the
  // quit question never came.
  int Quit();
  const std::string& received() const { return line_.received(); }

 private:
  PtyLine line_;  // the caller's side
  pid_t pid_ = -1;
};

}  // namespace kx::testing
