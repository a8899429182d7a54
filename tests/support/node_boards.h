// Boards of several nodes that share one data file and one bulletin, each
// node with a log and a last user file of its own, as the lock tests run
// them: a node's call in a minute of its own, and the bulletin's entries
// counted by caller and logon time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace kestrin::testing {

// A session of one call, from logon to logoff in the minute given: a minute
// online, the caller named in the node's last user file.
std::string session_at(int node, int minute);

std::string last_user_record(int node);

// The entries of a bulletin made from the fixture's Screen file, counted by
// entry_key.
std::map<std::string, int> entries_of(const std::string& bulletin);
std::string entry_key(int node, int minute);

// Nodes that share one board: a configuration of their own each (or one for
// all), and a log and a last user file of their own each.
struct NodeBoard {
  ScratchDir root;
  std::vector<std::string> node_dirs;       // where each node runs from
  std::vector<std::string> node_arguments;  // its command line
};

// Every node in the board's one directory, a configuration of its own each.
void one_directory(NodeBoard& board, int nodes);

// Every node in a directory of its own, all with one configuration that
// names the shared data file, bulletin and templates by their full names
// and the node's own log and last user file as names in its directory.
void own_directories(NodeBoard& board, int nodes);

std::string log_of_node(const NodeBoard& board, int node);

// The node's next call (the round's minute) appended to its log.
void call_ends(const NodeBoard& board, int node, int round);

}  // namespace kestrin::testing
