#pragma once

// A node of the result tree and what it shows: a gene with its probes beneath, or a probe.

#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

namespace pembrask {
struct ProbeRecord;
}

// How a node is drawn: black, blue, red, bold green.
enum class DisplayState : int32_t {
    NotRun = 0,
    Running = 1,
    Failed = 2,
    Passed = 3,
};

struct NodeMark {
    DisplayState state = DisplayState::NotRun;
    // A probe's: its record, and its status text once judged ("Passed", "Failed Specificity:
    // Score"). Null for a gene.
    const pembrask::ProbeRecord* record = nullptr;
    std::string status;
    // A gene's: its probes, how many have been judged, and whether one of them passed.
    int32_t probes = 0;
    int32_t judged = 0;
    bool passed = false;

    // The status bar's text for the node.
    std::string StatusText() const;
};

class ResultTreeItem : public QTreeWidgetItem {
public:
    // The item data role under which the delegate finds a node's mark.
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit ResultTreeItem(const QString& text);

    NodeMark& Mark() { return mark_; }
    const NodeMark& Mark() const { return mark_; }

    QVariant data(int column, int role) const override;

    // The mark of the node behind an index or item; null for a node without one.
    static const NodeMark* MarkOf(const QModelIndex& index);
    static const NodeMark* MarkOf(const QTreeWidgetItem* item);

private:
    NodeMark mark_;
};
