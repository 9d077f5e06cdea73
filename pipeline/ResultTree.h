#pragma once

// What the pipeline needs of the result tree. The window implements it on its tree view;
// the command line and the tests use MemoryTree. Tree nodes are opaque handles that belong
// to the tree: the pipeline stores them but never frees them.

#include <string>

namespace pembrask {

struct NodeMark;
using TreeNode = void*;

class ResultTree {
public:
    virtual ~ResultTree() = default;

    // Deletes every node; each node's mark is freed with it.
    virtual void Clear() = 0;
    // Brackets many changes so that the tree is not redrawn for each.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Adds a node as the first root, or as the first child of parent.
    virtual TreeNode AddFirstRoot(const std::string& text) = 0;
    virtual TreeNode AddFirstChild(TreeNode parent, const std::string& text) = 0;
    virtual void SetText(TreeNode node, const std::string& text) = 0;
    // The tree takes ownership of the mark and frees it when the node is deleted.
    virtual void AttachMark(TreeNode node, NodeMark* mark) = 0;
    // Sorts the root nodes once, ascending by text, in WordSortLess order.
    virtual void SortRoots() = 0;
    // Asks for the whole tree to be redrawn; may be called from any thread.
    virtual void RequestRepaint() = 0;
};

// The order of the Windows word sort for single-byte text, which users know from their
// file lists: letters alphabetical whatever their case, lower case first when two names
// differ only in case, symbols before digits before letters, and hyphens and apostrophes
// ignored unless the names are otherwise equal.
int WordSortCompare(const std::string& a, const std::string& b);
inline bool WordSortLess(const std::string& a, const std::string& b) {
    return WordSortCompare(a, b) < 0;
}

}  // namespace pembrask
