/*
 * Builds a group box with one radio button per item, each with the item's list index as its id.
 * Whenever a button toggles, only the checked button (or the first, when none is) takes Tab focus;
 * the others take focus only by click.
 */
#include "app/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    // buttonToggled fires for the button turned off as well as the one turned on, so the Tab stop
    // follows every change of choice.
    connect(buttons_, &QButtonGroup::buttonToggled, this, &RadioGroup::MoveTabStop);
    MoveTabStop();
}

void RadioGroup::MoveTabStop() {
    const QList<QAbstractButton*> items = buttons_->buttons();
    QAbstractButton* stop = buttons_->checkedButton();
    // With no items, stop stays null and the loop has nothing to do.
    if (!stop && !items.isEmpty()) stop = items.first();
    for (QAbstractButton* item : items) {
        item->setFocusPolicy(item == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

int RadioGroup::ItemIndex() const {
    // QButtonGroup answers -1 when no button is checked.
    return buttons_->checkedId();
}

int RadioGroup::ItemCount() const {
    return static_cast<int>(buttons_->buttons().size());
}

void RadioGroup::SetItemIndex(int index) {
    // Clamps down to the last item: with 3 items, 7 becomes 2. With no items at all, the index
    // becomes -1 and takes the clearing branch.
    if (index >= ItemCount()) index = ItemCount() - 1;
    if (index < 0) {
        // An exclusive group never lets its last checked button go; showing "nothing
        // chosen" needs the exclusivity lifted for a moment.
        buttons_->setExclusive(false);
        for (QAbstractButton* button : buttons_->buttons()) button->setChecked(false);
        buttons_->setExclusive(true);
        // Puts the Tab stop back on the first item now that none is checked.
        MoveTabStop();
        return;
    }
    // In the exclusive group this unchecks the previous button, and the toggle signals move the
    // Tab stop.
    buttons_->button(index)->setChecked(true);
}
