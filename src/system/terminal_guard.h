// Leaving a live terminal as the shell expects it, however the program
// ends: at exit, or when SIGINT, SIGTERM, SIGHUP or SIGQUIT kills it (the
// terminal is restored, then the program dies of the signal). Reading one
// key in raw mode is done here too, so that a signal during the wait also
// gives the terminal its line mode back. A child that runs in a process
// group of its own gets such a signal too, as it would in ours.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace kestrin {

// From now on the end of the program restores the terminal on fd by writing
// the restore bytes (at most 32) to it.
void guard_terminal(int fd, std::string_view restore);
// The program restored fd itself; nothing is left to do at the end.
void release_terminal(int fd);
// Drops typed-ahead input, then waits for one key on the terminal fd;
// returns at once when fd is not a terminal.
void read_one_key(int fd);
// Until released, a signal that ends the program is passed on to the group
// first (with the default action of SIGINT and the others in place).
void guard_child_group(pid_t group);
void release_child_group();

}  // namespace kestrin
