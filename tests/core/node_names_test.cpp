/*
 * Checks how a node number gets into file names and settings through a {node} field that may carry
 * a format. The first test covers the substitution by itself, text in and text out. The second
 * follows a run that does not know its node yet: require_node fails, apply_node then fills the
 * names and settings in place, and the same requirement passes.
 */
#include "core/node_names.h"

#include <gtest/gtest.h>

#include "support/test_run.h"
#include "text/error.h"

namespace kestrin {
namespace {

TEST(NodeNames, EachFieldBecomesTheNodeInItsForm) {
  const struct {
    const char* text;
    int node;
    const char* shown;
  } cases[] = {
      {"run/node/{node:02x}/lastus.bbs", 10, "run/node/0a/lastus.bbs"},
      {"run/node/{node:02x}/lastus.bbs", 1, "run/node/01/lastus.bbs"},
      {"lastus{node:02X}.bbs", 171, "lastusAB.bbs"},
      {"{node}", 7, "7"},
      {"node {node:3} of {node:03d}", 12, "node  12 of 012"},
      {"max{node:x}.log", 255, "maxff.log"},
      {"{node}{node}", 2, "22"},
      {"no field here", 3, "no field here"},
      {"{nodes} and {node:q} stay as written", 3, "{nodes} and {node:q} stay as written"},
      {"{node", 3, "{node"},
      {"Node {node} of the board", -1, "Node  of the board"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_node(c.text, c.node), c.shown) << c.text;
    // A text counts as holding the node when substitution changes it: "{nodes} and {node:q}" comes
    // back as it was, so holds_node has to say no.
    EXPECT_EQ(holds_node(c.text), std::string(c.text) != c.shown || c.node < 0) << c.text;
  }
}

TEST(NodeNames, ANameThatNeedsTheNodeFailsUntilTheRunKnowsIt) {
  testing::TestRun t;
  t.names.log_file_name = "log/max{node:02x}.log";
  t.names.last_user_file_name = "run/node/{node:02x}/lastus.bbs";
  t.run.settings.cf = "door.ctl";
  t.run.settings.nd = "{node}";
  EXPECT_TRUE(names_need_node(t.run.settings, t.names));
  try {
    require_node(t.run.settings.node, t.names.log_file_name, "LG");
    ADD_FAILURE() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, err::bad_file_name_or_number);
    EXPECT_EQ(error.cause,
              "LG \"log/max{node:02x}.log\" names the node, and the run knows no node: give it "
              "with -NODE");
  }
  // From here the settings know the node: 10 turns {node:02x} into 0a and {node} into 10, and no
  // field is left for names_need_node to find.
  apply_node(t.run.settings, t.names, 10);
  EXPECT_FALSE(names_need_node(t.run.settings, t.names));
  EXPECT_EQ(t.names.log_file_name, "log/max0a.log");
  EXPECT_EQ(t.names.last_user_file_name, "run/node/0a/lastus.bbs");
  EXPECT_EQ(t.run.settings.nd, "10");
  // The name still has its field; it passes because apply_node also stored the number in
  // settings.node.
  EXPECT_NO_THROW(require_node(t.run.settings.node, "log/max{node}.log", "LG"));

  // Without an ND of its own, [NOD shows the node; a fixed ND stays.
  for (const auto& [nd, shown] : {std::pair<Text, Text>{"", "3"}, {"Node 1", "Node 1"}}) {
    t.run.settings.nd = nd;
    apply_node(t.run.settings, t.names, 3);
    EXPECT_EQ(t.run.settings.nd, shown);
  }
}

}  // namespace
}  // namespace kestrin
