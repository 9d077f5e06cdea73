#pragma once

// The result tree as the pipeline sees it, kept on the window's tree view.
//
// Preparation adds tens of thousands of genes one by one, each "as the first root", inside
// an update bracket. Putting each straight into the view would cost a model insertion per
// gene; the roots are therefore held back until the bracket closes and go into the view in
// one insertion, already sorted. Children go into their still detached parent, which costs
// nothing in the model either.
//
// A run prepares on a thread of its own. Detached items are plain data that any thread may
// build; whatever touches the view itself (clearing it, inserting the roots, repainting) is
// posted to the window's thread, in the order it was asked for.

#include <QObject>
#include <atomic>
#include <deque>

#include "pipeline/ResultTree.h"

class QTreeWidget;
class QTreeWidgetItem;

class TreeViewAdapter : public QObject, public pembrask::ResultTree {
    Q_OBJECT

public:
    explicit TreeViewAdapter(QTreeWidget* tree);
    ~TreeViewAdapter() override;

    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    pembrask::TreeNode AddFirstRoot(const std::string& text) override;
    pembrask::TreeNode AddFirstChild(pembrask::TreeNode parent, const std::string& text) override;
    void SetText(pembrask::TreeNode node, const std::string& text) override;
    void AttachMark(pembrask::TreeNode node, pembrask::NodeMark* mark) override;
    void SortRoots() override;
    // Safe from any thread. Requests that arrive before the window has repainted are
    // answered by that one repaint.
    void RequestRepaint() override;

private:
    void FlushRoots();
    bool OnWindowThread() const;
    // Runs change on the window's thread: at once when called there, else queued.
    template <typename Change>
    void OnView(Change&& change);

    QTreeWidget* tree_;
    int updateDepth_ = 0;
    std::deque<QTreeWidgetItem*> pendingRoots_;  // in the order they will be shown
    std::atomic<bool> repaintPosted_{false};
};
