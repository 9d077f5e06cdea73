#include "app/ResultTreeDelegate.h"

#include <QApplication>
#include <QPainter>

#include "app/ResultTreeItem.h"

namespace {

// Also the selection's text colour: a running, failed or passed node keeps its colour when
// selected, on a pale selection that leaves red, blue and green readable; only a node that has
// not run shows the selection's own colours.
void SetCaptionColour(QStyleOptionViewItem& option, const QColor& colour) {
    option.palette.setColor(QPalette::Text, colour);
    option.palette.setColor(QPalette::HighlightedText, colour);
    option.palette.setColor(QPalette::Highlight, QColor(204, 228, 247));
}

}  // namespace

void ResultTreeDelegate::StyleCaption(const NodeMark& mark, QStyleOptionViewItem& option) {
    option.font.setBold(false);
    switch (mark.state) {
        case DisplayState::Running:
            SetCaptionColour(option, QColor(0, 0, 255));
            break;
        case DisplayState::Failed:
            SetCaptionColour(option, QColor(255, 0, 0));
            break;
        case DisplayState::Passed:
            option.font.setBold(true);
            SetCaptionColour(option, QColor(0, 128, 0));
            break;
        case DisplayState::NotRun:
            break;
    }
    option.fontMetrics = QFontMetrics(option.font);
}

void ResultTreeDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (const NodeMark* mark = ResultTreeItem::MarkOf(index)) StyleCaption(*mark, *option);
}

void ResultTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);
}
