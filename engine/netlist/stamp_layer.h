#pragma once
// STAMP: the regions of a layer without connectivity of its own (a well, a device layer) take the node
// of the conducting region that overlaps them. A region overlapped by regions of different nodes that
// virtual wiring does not tie, or by none, gets node 0; those regions can go to a layer of their own.

namespace engine {

// Logs an empty line, "STAMP '%s' BY '%s' ..." and an empty line; replaces `target`'s edge file by its
// merged regions with the stamped node as first id (second id 0), and, when `unstamped` is not empty,
// writes the regions at node 0 as that layer. `labels` ("9PAD") gives the virtual wiring; a missing
// file means none. A region met by several tied nodes takes the smallest of them.
bool StampLayer(const char* target, const char* stamping, const char* unstamped, const char* labels);

}  // namespace engine
