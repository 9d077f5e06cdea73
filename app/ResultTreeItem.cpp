#include "app/ResultTreeItem.h"

#include "pipeline/table/ProbeRecord.h"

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
    // The tree shows a probe's sequence; its name (the table's first field) and line are a
    // hover away. Both stay as the table had them for the whole run.
    if (role == Qt::ToolTipRole && mark_.record) {
        return QStringLiteral("Probe %1, line %2")
            .arg(QString::fromStdString(mark_.record->id))
            .arg(mark_.record->line);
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
