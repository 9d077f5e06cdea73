#pragma once

// A titled group of radio buttons that answers with the index of its checked item, -1 when
// none is checked, as the strand settings store it. As on Windows, the group is one stop of
// the Tab key, at its checked item (the first when none is); the arrow keys move between
// the items.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    // Any number is accepted: below -1 it means no item, beyond the last item the last one.
    void SetItemIndex(int index);
    int ItemCount() const;

private:
    void MoveTabStop();

    QButtonGroup* buttons_;
};
