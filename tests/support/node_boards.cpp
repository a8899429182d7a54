/*
 * Lays out a board for several nodes, plays calls on it and counts what reached the bulletin.
 * one_directory or own_directories fills the NodeBoard first; call_ends then appends a session to
 * the log that log_of_node finds. entry_key makes from a node and a minute the same key that
 * entries_of cuts out of the bulletin, so a test can look up each call. Nodes count from 1, while
 * the vectors of the board start at 0.
 */
#include "support/node_boards.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/fixtures.h"

namespace kestrin::testing {

namespace fs = std::filesystem;

std::string session_at(int node, int minute) {
  char hhmm[8];
  // The minute must lie in 0 to 59 to give a real time; 7 gives 10:07.
  std::snprintf(hhmm, sizeof hhmm, "10:%02d", minute);
  const std::string t(hhmm), name = "Node " + std::to_string(node) + " Caller";
  return crlf_lines({
      "+ 14 Mar " + t + ":03 MAX  Begin, v3.03 (task=" + std::to_string(node) + ")",
      ": 14 Mar " + t + ":03 MAX  Caller at 14400 bps",
      "+ 14 Mar " + t + ":15 MAX  " + name + " calling (U#=" + std::to_string(node) + ")",
      "+ 14 Mar " + t + ":55 MAX  " + name + " off-line. Calls=1, Len=1, Today=1",
      ": 14 Mar " + t + ":56 MAX  End, v3.03 (0)",
  });
}

std::string last_user_record(int node) {
  std::string record = "Node " + std::to_string(node) + " Caller";
  // Padding the name to 36 bytes puts the city at offset 36, where maximus_user_record has it too.
  record.resize(36, '\0');
  std::string city = "City " + std::to_string(node);
  city.resize(57, '\0');
  return record + city;
}

std::map<std::string, int> entries_of(const std::string& bulletin) {
  std::map<std::string, int> entries;
  size_t start = 0;
  for (size_t end; (end = bulletin.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bulletin.substr(start, end - start);
    // Entry lines start with a digit; other lines are passed over. The length test also keeps both
    // substr calls below within the line.
    if (line.size() < 36 || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    // A new key starts at 0, so an entry that was written twice shows as 2.
    entries[line.substr(4, 13) + "|" + line.substr(28, 8)] += 1;
  }
  EXPECT_EQ(start, bulletin.size()) << "the bulletin must end with a whole line";
  return entries;
}

// Node 2 at minute 7 gives "Node 2 Caller|10:07am ", 13 and 8 characters as in entries_of. resize
// also cuts: node 12 becomes "Node 12 Calle".
std::string entry_key(int node, int minute) {
  std::string name = "Node " + std::to_string(node) + " Caller";
  name.resize(13, ' ');
  char logon[16];
  std::snprintf(logon, sizeof logon, "10:%02dam ", minute);
  return name + "|" + logon;
}

void one_directory(NodeBoard& board, int nodes) {
  copy_fixture("board", board.root);
  const std::string config = board.root.read("kestrin.cfg");
  for (int node = 1; node <= nodes; ++node) {
    const std::string n = std::to_string(node);
    std::string own = config;
    // The counts 15 and 10 are the lengths of the texts searched for. If the fixture's
    // configuration lacks one of them, find gives npos and replace throws.
    own.replace(own.find("-LUlastus01.bbs"), 15, "-LUlastus" + n + ".bbs");
    own.replace(own.find("-LGmax.log"), 10, "-LGmax" + n + ".log");
    board.root.write("node" + n + ".cfg", own);
    board.root.write("lastus" + n + ".bbs", last_user_record(node));
    board.root.write("max" + n + ".log", "");
    // The same path for every node; log_of_node tells this layout from the other by it.
    board.node_dirs.push_back(board.root.path());
    board.node_arguments.push_back("node" + n + ".cfg");
  }
}

void own_directories(NodeBoard& board, int nodes) {
  const std::string shared = board.root.file("shared");
  fs::create_directory(shared);
  copy_fixture("board", board.root);
  // Moved, not copied, so the templates exist only in the shared directory.
  for (const char* name : {"day.scr", "day.for", "mecca.sh"}) {
    fs::rename(board.root.file(name), shared + "/" + name);
  }
  board.root.write("shared/kestrin.cfg",
                   crlf_lines({"-MCsh " + shared + "/mecca.sh", "-LUlastus01.bbs", "-ND1", "-UP1",
                               "-BBTest Board", "-DT" + shared + "/kestrin.dat", "-LGmax.log",
                               "-OU" + shared + "/callers", "-CFkestrin.ctl",
                               "-SC" + shared + "/day", "-FM...", "-EXSysop"}));
  for (int node = 1; node <= nodes; ++node) {
    const std::string dir = board.root.file("node" + std::to_string(node));
    fs::create_directory(dir);
    std::ofstream(dir + "/lastus01.bbs", std::ios::binary) << last_user_record(node);
    // Opening the stream is enough to make the empty log.
    std::ofstream(dir + "/max.log", std::ios::binary);
    board.node_dirs.push_back(dir);
    board.node_arguments.push_back(shared + "/kestrin.cfg");
  }
}

std::string log_of_node(const NodeBoard& board, int node) {
  const std::string& dir = board.node_dirs[static_cast<size_t>(node - 1)];
  return dir == board.root.path() ? dir + "/max" + std::to_string(node) + ".log" : dir + "/max.log";
}

void call_ends(const NodeBoard& board, int node, int round) {
  // Append mode keeps the node's earlier calls, and the temporary stream closes at the end of the
  // statement, so the session is in the file when this returns.
  std::ofstream(log_of_node(board, node), std::ios::binary | std::ios::app)
      << session_at(node, round);
}

}  // namespace kestrin::testing
