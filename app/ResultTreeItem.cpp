#include "app/ResultTreeItem.h"

std::string NodeMark::StatusText() const {
    if (record) return status;
    // A gene reads "Passed" once a probe of it passed, also while a further probe runs.
    if (passed) return "Passed";
    return state == DisplayState::Failed ? "Failed" : "";
}

ResultTreeItem::ResultTreeItem(const QString& text) {
    setText(0, text);
    // Captions are editable in place; nothing else is offered (no check box, no dragging).
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

QVariant ResultTreeItem::data(int column, int role) const {
    if (role == MarkRole) {
        return QVariant::fromValue(static_cast<void*>(const_cast<NodeMark*>(&mark_)));
    }
    return QTreeWidgetItem::data(column, role);
}

const NodeMark* ResultTreeItem::MarkOf(const QModelIndex& index) {
    return static_cast<const NodeMark*>(index.data(MarkRole).value<void*>());
}

const NodeMark* ResultTreeItem::MarkOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return static_cast<const NodeMark*>(item->data(0, MarkRole).value<void*>());
}
