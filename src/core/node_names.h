// One configuration for every node: "{node}" in a file name or a text of
// the configuration stands for the node (Maximus's task) the run is for.
// "{node}" is its number in decimal, "{node:02x}" in two hexadecimal digits
// (Maximus names its per-node files so: lastus0a.bbs for node 10), and in
// general "{node:" [0] [width] [d|x|X] "}". The LG, LU, CF and ND values
// may hold it.
#pragma once

#include "core/run_state.h"

namespace kestrin {

// Whether the text holds a "{node...}" field.
bool holds_node(const Text& t);
// The text with each field replaced by the node; node < 0 (not known)
// replaces them with nothing. A field of another form stays as written.
Text with_node(const Text& t, int node);

// The LG, LU, CF and ND values with the node (0 or more) put in; an empty
// ND becomes the node. The node becomes the run's.
void apply_node(Settings& settings, RunFiles& names, int node);
// Whether a value that names a file of the node (LG, LU, CF) needs the node.
bool names_need_node(const Settings& settings, const RunFiles& names);
// A failure (52) when the name holds "{node}" and the run has no node yet
// (node < 0); key: the statement that gave it, for the cause.
void require_node(int node, const Text& name, const char* key);

}  // namespace kestrin
