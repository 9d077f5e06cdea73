#pragma once

// The result tree held in memory: what the command line and the tests use in place of the
// window's tree view.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/NodeMark.h"
#include "pipeline/ResultTree.h"

namespace pembrask {

class MemoryTree : public ResultTree {
public:
    struct Node {
        std::string text;
        Node* parent = nullptr;
        std::vector<Node*> children;  // a gene has a few probes: inserting in front is cheap
        std::unique_ptr<NodeMark> mark;
    };

    MemoryTree() = default;
    MemoryTree(const MemoryTree&) = delete;
    MemoryTree& operator=(const MemoryTree&) = delete;
    ~MemoryTree() override = default;

    void Clear() override;
    void BeginUpdate() override { ++updateDepth_; }
    void EndUpdate() override { --updateDepth_; }
    TreeNode AddFirstRoot(const std::string& text) override;
    TreeNode AddFirstChild(TreeNode parent, const std::string& text) override;
    void SetText(TreeNode node, const std::string& text) override;
    void AttachMark(TreeNode node, NodeMark* mark) override;
    void SortRoots() override;
    void RequestRepaint() override {}

    const std::deque<Node*>& Roots() const { return roots_; }
    static Node* AsNode(TreeNode node) { return static_cast<Node*>(node); }
    int UpdateDepth() const { return updateDepth_; }
    size_t NodeCount() const { return nodes_.size(); }

private:
    std::deque<Node> nodes_;
    std::deque<Node*> roots_;
    int updateDepth_ = 0;
};

}  // namespace pembrask
