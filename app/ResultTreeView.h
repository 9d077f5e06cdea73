#pragma once

// The gene and probe tree of a run, on the window's tree view.
//
// A run hands over its table once preparation is over, on the run's own thread. The items are
// built there, detached from the view (plain data any thread may build), one root per gene
// sorted in word-sort order with its probes beneath in table order, and go into the view on
// the window's thread in one insertion. From then on the run's reports (a search started, a
// probe judged) change the items' marks on the window's thread.

#include <QList>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class ResultTreeItem;

namespace pembrask {
struct ProbeRecord;
}

// The items of a table, built and not yet shown.
struct BuiltTree {
    BuiltTree() = default;
    BuiltTree(const BuiltTree&) = delete;
    BuiltTree& operator=(const BuiltTree&) = delete;
    ~BuiltTree();  // frees the items unless they were shown

    QList<QTreeWidgetItem*> roots;  // in the order shown
    std::unordered_map<const pembrask::ProbeRecord*, ResultTreeItem*> probes;
};

class ResultTreeView {
public:
    explicit ResultTreeView(QTreeWidget* tree) : tree_(tree) {}

    // The items of every probe of the records, under their genes; records judged already (a
    // resumed run) show their outcome. genesBuilt is called after each gene. Any thread.
    static std::unique_ptr<BuiltTree> Build(const std::vector<pembrask::ProbeRecord>& records,
                                            const std::function<void(int64_t)>& genesBuilt = {});

    // The window's thread from here on.
    // Replaces whatever the view shows by the built items, which it takes from built.
    void Show(BuiltTree& built);
    // Empties the view: its items refer to the records of a run about to go.
    void Clear();
    // The probes' searches have started: they and their genes turn blue.
    void SearchStarted(const std::vector<const pembrask::ProbeRecord*>& probes);
    // The probe was judged: it turns green or red, and its gene as its probes say.
    void ProbeJudged(const pembrask::ProbeRecord& probe);
    // The run has ended: a probe still shown searched but not judged (its search was ended
    // by a stop, or brought no report) turns back to not run, and its gene as its probes say.
    void RunEnded();
    // Redraws what changed since the last call.
    void Repaint();

private:
    ResultTreeItem* ItemOf(const pembrask::ProbeRecord* record) const;

    QTreeWidget* tree_;
    std::unordered_map<const pembrask::ProbeRecord*, ResultTreeItem*> probes_;
    bool changed_ = false;
};
