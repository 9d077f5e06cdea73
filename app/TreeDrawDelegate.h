#pragma once

// Draws the result tree's captions in the colour and weight of their marks, and tells the
// window whenever the selected node has been drawn so that the status bar follows it.

#include <QStyledItemDelegate>
#include <functional>

namespace pembrask {
struct NodeMark;
}

class TreeDrawDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using SelectedDrawn = std::function<void(pembrask::NodeMark& mark)>;

    explicit TreeDrawDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void SetSelectedDrawn(SelectedDrawn handler) { selectedDrawn_ = std::move(handler); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Public so that the caption's look can be read back exactly as the tree draws it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    // The caption's font and colour for a node's display state. While drawing (writeBack),
    // a failed gene node gets the verdict "Failed" and any passed node "Passed": the rules
    // leave a passed probe with the verdict of the last rule that ran, and a gene none.
    static void TreeView1CustomDrawItem(pembrask::NodeMark& mark, bool hasChildren,
                                        QStyleOptionViewItem& option, bool writeBack);

private:
    SelectedDrawn selectedDrawn_;
};
