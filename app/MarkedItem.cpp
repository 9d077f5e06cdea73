/*
 * Passes each node's owned mark to views as a raw pointer under MarkRole, and turns that role back
 * into the mark for an index or item.
 */
#include "app/MarkedItem.h"

MarkedItem::MarkedItem(const QString& text) {
    setText(0, text);
    // Captions are editable in place; nothing else is offered (no check box, no dragging).
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

QVariant MarkedItem::data(int column, int role) const {
    // The pointer stays owned by the item, so it is valid only while the item lives.
    if (role == MarkRole) return QVariant::fromValue(static_cast<void*>(mark_.get()));
    return QTreeWidgetItem::data(column, role);
}

pembrask::NodeMark* MarkedItem::MarkOf(const QModelIndex& index) {
    return static_cast<pembrask::NodeMark*>(index.data(MarkRole).value<void*>());
}

pembrask::NodeMark* MarkedItem::MarkOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return static_cast<pembrask::NodeMark*>(item->data(0, MarkRole).value<void*>());
}
