/*
 * Builds a tree of text nodes in memory. Every node is stored in nodes_, while roots_ and each
 * node's children point into that store. A new root or child goes first among its siblings, and
 * Clear empties both lists together.
 */
#include "pipeline/MemoryTree.h"

#include <algorithm>

namespace pembrask {

void MemoryTree::Clear() {
    roots_.clear();
    nodes_.clear();
}

TreeNode MemoryTree::AddFirstRoot(const std::string& text) {
    Node& node = nodes_.emplace_back();
    node.text = text;
    roots_.push_front(&node);
    return &node;
}

TreeNode MemoryTree::AddFirstChild(TreeNode parent, const std::string& text) {
    Node& node = nodes_.emplace_back();
    node.text = text;
    node.parent = AsNode(parent);
    node.parent->children.insert(node.parent->children.begin(), &node);
    return &node;
}

void MemoryTree::SetText(TreeNode node, const std::string& text) { AsNode(node)->text = text; }

void MemoryTree::AttachMark(TreeNode node, NodeMark* mark) { AsNode(node)->mark.reset(mark); }

void MemoryTree::SortRoots() {
    // Stable, so roots whose texts WordSortLess ranks equal keep their current order, the most
    // recently added first.
    std::stable_sort(roots_.begin(), roots_.end(),
                     [](const Node* a, const Node* b) { return WordSortLess(a->text, b->text); });
}

}  // namespace pembrask
