#include "app/TreeDrawDelegate.h"

#include <QApplication>
#include <QPainter>

#include "app/MarkedItem.h"
#include "pipeline/NodeMark.h"

namespace {

// Also the selection's text colour: a running, failed or passed node keeps its colour when
// selected; only a node that has not run shows the selection's own.
void SetCaptionColour(QStyleOptionViewItem& option, const QColor& colour) {
    option.palette.setColor(QPalette::Text, colour);
    option.palette.setColor(QPalette::HighlightedText, colour);
}

}  // namespace

void TreeDrawDelegate::TreeView1CustomDrawItem(pembrask::NodeMark& mark, bool hasChildren,
                                               QStyleOptionViewItem& option, bool writeBack) {
    using State = pembrask::DisplayState;
    option.font.setBold(false);
    const State state = mark.displayState.load();
    switch (state) {
        case State::Running:
            SetCaptionColour(option, QColor(0, 0, 255));
            break;
        case State::Failed:
            SetCaptionColour(option, QColor(255, 0, 0));
            break;
        case State::Passed:
            option.font.setBold(true);
            SetCaptionColour(option, QColor(0, 128, 0));
            break;
        case State::NotRun:
            break;
    }
    // The one place where drawing writes domain state: the status bar reads the verdict a
    // drawn node shows.
    // The node's state is only Passed or Failed once its rules have run, so nothing else
    // writes the verdict meanwhile.
    const pembrask::Verdict current = mark.verdict.load();
    const pembrask::Verdict shown = pembrask::ShownVerdict(state, current, hasChildren);
    if (writeBack && shown != current) mark.verdict = shown;
    option.fontMetrics = QFontMetrics(option.font);
}

void TreeDrawDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (pembrask::NodeMark* mark = MarkedItem::MarkOf(index)) {
        TreeView1CustomDrawItem(*mark, index.model()->hasChildren(index), *option, false);
    }
}

void TreeDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    pembrask::NodeMark* mark = MarkedItem::MarkOf(index);
    QStyleOptionViewItem styled = option;
    QStyledItemDelegate::initStyleOption(&styled, index);
    if (mark) TreeView1CustomDrawItem(*mark, index.model()->hasChildren(index), styled, true);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);
    if (mark && (option.state & QStyle::State_Selected) && selectedDrawn_) selectedDrawn_(*mark);
}
