#pragma once

#include <string>

namespace engine {

class Node;

// A node and everything under it as text, one line per node: its type name and
// Node::describe(), indented two spaces a level starting at `depth`. A
// transition also shows its outgoing and incoming scenes, marked "[out] " and
// "[in] ". Null gives an empty string.
std::string dumpTree(const Node* root, int depth = 0);

}  // namespace engine
