/*
 * Builds a parent and a child and checks the text dumpTree gives: two spaces of indent per level
 * of depth, and for a depth of -3 the same as the default.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/NodeDump.h"
#include "engine/testing/Harness.h"

using namespace engine;

namespace {

TEST(NodeDump, IndentsFromTheGivenDepthAndGivesNothingForNull) {
    engine::testing::Harness h;
    Node* root = Node::create();
    root->setTag(1);
    Node* child = Node::create();
    root->addChild(child, 0, 2);

    EXPECT_EQ(dumpTree(root, 1), "  Node tag=1 pos=(0,0) size=(0x0)\n"
                                 "    Node tag=2 pos=(0,0) size=(0x0)\n");
    EXPECT_EQ(dumpTree(root), dumpTree(root, -3));
    EXPECT_EQ(dumpTree(nullptr), "");
}

}  // namespace
