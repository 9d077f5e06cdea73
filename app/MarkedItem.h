#pragma once

// A node of the result tree. It owns the node's mark, so the mark goes exactly once, when
// the node goes: on Clear, on the tree's destruction, or when the item is deleted alone.

#include <QTreeWidgetItem>
#include <memory>

#include "pipeline/NodeMark.h"

class MarkedItem : public QTreeWidgetItem {
public:
    // The item data role under which the delegate and the window find a node's mark.
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit MarkedItem(const QString& text);

    pembrask::NodeMark* Mark() const { return mark_.get(); }
    void SetMark(pembrask::NodeMark* mark) { mark_.reset(mark); }

    QVariant data(int column, int role) const override;

    // The mark of the node behind an index or item; null for a node without one.
    static pembrask::NodeMark* MarkOf(const QModelIndex& index);
    static pembrask::NodeMark* MarkOf(const QTreeWidgetItem* item);

private:
    std::unique_ptr<pembrask::NodeMark> mark_;
};
