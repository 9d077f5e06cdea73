#pragma once

// Draws the result tree's captions in the colour and weight of their nodes' display states.

#include <QStyledItemDelegate>

struct NodeMark;

class ResultTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ResultTreeDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Public so that the caption's look can be read back exactly as the tree draws it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    // The caption's font and colour for a node's display state.
    static void StyleCaption(const NodeMark& mark, QStyleOptionViewItem& option);
};
