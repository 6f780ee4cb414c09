/*
 * Appends one line per node to a single string, each parent before its children, and a
 * transition's two scenes after those.
 */
#include "NodeDump.h"

#include "Node.h"
#include "TransitionScene.h"

namespace engine {
namespace {

void dumpNode(const Node* node, int depth, const char* label, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += label;
    out += node->typeName();
    out += ' ';
    out += node->describe();
    out += '\n';
    for (const Node* child : node->getChildren()) dumpNode(child, depth + 1, "", out);
    if (auto* transition = dynamic_cast<const TransitionScene*>(node)) {
        if (transition->getOutScene()) dumpNode(transition->getOutScene(), depth + 1, "[out] ", out);
        if (transition->getInScene()) dumpNode(transition->getInScene(), depth + 1, "[in] ", out);
    }
}

}  // namespace

std::string dumpTree(const Node* root, int depth) {
    std::string out;
    // A negative depth would turn into a huge unsigned space count in dumpNode, so it is raised to
    // 0.
    if (root) dumpNode(root, depth < 0 ? 0 : depth, "", out);
    return out;
}

}  // namespace engine
