// How the parameters dialog is laid out: its shape at several fonts, the fields that must line
// up or stay on one line, and where the Tab key goes.

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "app/ParametersDialog.h"
#include "app/ProgramStart.h"
#include "app/RadioGroup.h"

namespace {

// The names of the widgets that Tab visits on one sheet, from its first field on.
QStringList FocusWalk(QWidget* first, QWidget* page) {
    // Follows the window-wide focus chain from first until it wraps back to first, so the do-while
    // also examines first itself; only widgets inside page that accept Tab focus are named.
    QStringList names;
    QWidget* widget = first;
    do {
        // The chain runs through every sheet of the dialog, so isAncestorOf drops widgets on other
        // sheets, and the TabFocus test drops widgets that Tab never stops on, such as labels.
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)) {
            QString name = widget->objectName();
            // A widget without its own name reports its parent's, so each unnamed button of a
            // group named "X" gives "X".
            if (name.isEmpty()) name = widget->parentWidget()->objectName();  // a radio item
            // Only adjacent repeats collapse, so three buttons of one group in a row count as one
            // stop; a name met again after some other widget is appended again.
            if (names.isEmpty() || names.last() != name) names.append(name);
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

// findChildren searches all descendants of group; the first button whose text matches caption
// exactly is returned, or nullptr if none does, which then fails the comparisons with the focus
// widget.
QRadioButton* Item(QWidget* group, const QString& caption) {
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        if (button->text() == caption) return button;
    }
    return nullptr;
}

// A widget's rectangle in the coordinates of its sheet.
QRect OnSheet(QWidget* widget, QWidget* sheet) {
    // mapTo expects sheet to be an ancestor of widget; the size is unchanged because only the
    // origin moves.
    return QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
}

// Shows one sheet of the shown dialog with its layout done.
QWidget* ShowSheet(QTabWidget* pages, int index) {
    // Switching the page and then processing events lets pending show and layout requests run
    // before anything is measured.
    pages->setCurrentIndex(index);
    QWidget* sheet = pages->widget(index);
    QApplication::processEvents();
    // Activating the layout forces the geometry to be final, so the rectangles read afterwards are
    // settled.
    sheet->layout()->activate();
    return sheet;
}

// The application's font for the length of a test.
class AppFont {
public:
    // The previous font is kept first so the destructor can restore it; a size of zero or less, as
    // in the "platform font" row, leaves the font untouched.
    explicit AppFont(qreal points) : previous_(QApplication::font()) {
        if (points <= 0) return;
        QFont font = previous_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    // Restoring on destruction means the next test starts with the original font even when a
    // failed check returns early from this one.
    ~AppFont() { QApplication::setFont(previous_); }

private:
    QFont previous_;
};

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class ParametersLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uprightAndEverySheetFits_data();
    void uprightAndEverySheetFits();
    // Reuses the three font rows, so the label is checked at the platform font, 7 points and 14
    // points.
    void label6StaysOnOneLine_data() { uprightAndEverySheetFits_data(); }
    void label6StaysOnOneLine();
    void blastFieldsEndWhereTheBrowseButtonDoes();
    void tabWalksEachSheetInOrder();
    void strandGroupIsOneTabStopAtItsCheckedItem_data();
    void strandGroupIsOneTabStopAtItsCheckedItem();
};

void ParametersLayoutTest::uprightAndEverySheetFits_data() {
    QTest::addColumn<qreal>("points");
    QTest::addRow("platform font") << qreal(0);
    QTest::addRow("7 points") << qreal(7);
    QTest::addRow("14 points") << qreal(14);
}

void ParametersLayoutTest::uprightAndEverySheetFits() {
    QFETCH(qreal, points);
    // Set before the forms are created, so the dialog is built and laid out at this font.
    const AppFont font(points);
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // 297 by 321 at an 8-point font: taller than wide, in about that proportion.
    const qreal upright = qreal(dialog->height()) / dialog->width();
    // On failure the message gives the actual width by height.
    QVERIFY2(upright > 1.0 && upright < 1.2,
             qPrintable(QStringLiteral("%1 by %2").arg(dialog->width()).arg(dialog->height())));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());  // a fixed frame

    FIND(pages, QTabWidget, dialog, widget_names::kPages);
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* sheet = ShowSheet(pages, i);
        // A sheet smaller than its layout's minimum size hint would squeeze or clip its contents.
        const QSize needed = sheet->minimumSizeHint();
        QVERIFY2(sheet->width() >= needed.width() && sheet->height() >= needed.height(),
                 qPrintable(pages->tabText(i)));
        for (QWidget* child : sheet->findChildren<QWidget*>()) {
            // Hidden children are skipped because their geometry need not match what is shown.
            if (!child->isVisibleTo(sheet)) continue;
            // Every visible child must lie wholly inside the sheet; the message names the tab and
            // the child.
            QVERIFY2(sheet->rect().contains(OnSheet(child, sheet)),
                     qPrintable(pages->tabText(i) + QStringLiteral(": ") + child->objectName()));
        }
    }
}

void ParametersLayoutTest::label6StaysOnOneLine() {
    QFETCH(qreal, points);
    const AppFont font(points);
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    FIND(pages, QTabWidget, dialog, widget_names::kPages);
    FIND(label6, QLabel, dialog, widget_names::SettingLabel(&RS::ProbePosMismatches));
    ShowSheet(pages, pages->indexOf(label6->parentWidget()));
    // The width the label's text needs on a single line at the label's own font.
    const int line = label6->fontMetrics().horizontalAdvance(label6->text());
    // A label at least this wide is not wrapped on this sheet at this font.
    QVERIFY(label6->width() >= line);
    // Nor can a narrower sheet ever fold it.
    QVERIFY(label6->minimumSizeHint().width() >= line);
}

void ParametersLayoutTest::blastFieldsEndWhereTheBrowseButtonDoes() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    FIND(pages, QTabWidget, dialog, widget_names::kPages);
    FIND(edit10, QLineEdit, dialog, widget_names::SettingField(&RS::BlastLocation));
    FIND(browse, QToolButton, dialog, widget_names::SettingBrowse(&RS::BlastLocation));
    // The sheet is the page that is the blastall field's parent.
    QWidget* sheet = ShowSheet(pages, pages->indexOf(edit10->parentWidget()));
    // The bounding box from the field's left edge to its browse button's right edge, the span that
    // wider fields must match.
    const QRect location = OnSheet(edit10, sheet).united(OnSheet(browse, sheet));
    // The database's field and its own browse button line up with blastall's.
    FIND(database, QLineEdit, dialog, widget_names::SettingField(&RS::BlastDataLib));
    FIND(browseDatabase, QToolButton, dialog, widget_names::SettingBrowse(&RS::BlastDataLib));
    // Both edges of the database field must equal those of the blastall field, and its button must
    // end at the same x.
    QCOMPARE(OnSheet(database, sheet).left(), OnSheet(edit10, sheet).left());
    QCOMPARE(OnSheet(database, sheet).right(), OnSheet(edit10, sheet).right());
    QCOMPARE(OnSheet(browseDatabase, sheet).right(), OnSheet(browse, sheet).right());
    // The cluster fields have no browse button, so each must span the whole field-plus-button
    // width.
    for (const char* name : {widget_names::SettingField(&RS::Cluster),
                             widget_names::SettingField(&RS::ClusterOptions)}) {
        // findChild searches the whole dialog by object name; if nothing is found, the name
        // appears in the failure message.
        QWidget* field = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(field, name);
        const QRect rect = OnSheet(field, sheet);
        QVERIFY2(rect.left() == location.left() && rect.right() == location.right(), name);
    }
}

void ParametersLayoutTest::tabWalksEachSheetInOrder() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    // The dialog is never shown here, because the focus chain exists without it.
    auto* pages = dialog->findChild<QTabWidget*>(ObjectName(widget_names::kPages));
    // Starts the walk at the named field and keeps only the widgets on the sheet at that page
    // index.
    const auto walk = [&](const char* first, int page) {
        return FocusWalk(dialog->findChild<QWidget*>(QString::fromLatin1(first)),
                         pages->widget(page));
    };
    QCOMPARE(walk(widget_names::SettingField(&RS::OutputFilename), 0),
             QStringList({ObjectName(widget_names::SettingField(&RS::OutputFilename)),
                          ObjectName(widget_names::SettingField(&RS::InputFilename)),
                          ObjectName(widget_names::SettingField(&RS::FailedFilename)),
                          ObjectName(widget_names::SettingField(&RS::Summary))}));
    QCOMPARE(walk(widget_names::SettingField(&RS::FiveEndMatches), 1),
             QStringList({ObjectName(widget_names::SettingField(&RS::FiveEndMatches)),
                          ObjectName(widget_names::SettingField(&RS::SpecProbePos)),
                          ObjectName(widget_names::SettingField(&RS::ThreeEndMatches)),
                          ObjectName(widget_names::SettingField(&RS::LongestContigMatch)),
                          ObjectName(widget_names::SettingField(&RS::SpecStrand))}));
    QCOMPARE(walk(widget_names::SettingField(&RS::TotalMismatches), 2),
             QStringList({ObjectName(widget_names::SettingField(&RS::TotalMismatches)),
                          ObjectName(widget_names::SettingField(&RS::SensitivityProbePos)),
                          ObjectName(widget_names::SettingField(&RS::ProbePosMismatches)),
                          ObjectName(widget_names::SettingField(&RS::SensitivityStrand))}));
    // The four fields of the original dialog first, then the fields below them, top to bottom.
    QCOMPARE(walk(widget_names::SettingField(&RS::BlastDataLib), 3),
             QStringList({ObjectName(widget_names::SettingField(&RS::BlastDataLib)),
                          ObjectName(widget_names::SettingField(&RS::FindAllProbes)),
                          ObjectName(widget_names::SettingField(&RS::DualProcessor)),
                          ObjectName(widget_names::SettingField(&RS::FirstHitMustBeGene)),
                          ObjectName(widget_names::SettingField(&RS::BlastLocation)),
                          ObjectName(widget_names::SettingField(&RS::ProbesPerSearch)),
                          ObjectName(widget_names::SettingField(&RS::ConcurrentSearches)),
                          ObjectName(widget_names::SettingField(&RS::Cluster)),
                          ObjectName(widget_names::SettingField(&RS::ClusterOptions))}));
}

void ParametersLayoutTest::strandGroupIsOneTabStopAtItsCheckedItem_data() {
    QTest::addColumn<QString>("group");
    // The stored values 0, 1 and 2 match the items "All", "Plus / Plus (Only)" and "Minus / Minus
    // (Only)" in the list below.
    QTest::addColumn<QString>("before");  // the field Tab leaves for the group
    QTest::addColumn<QString>("stored");  // the stored strand, "Group/Strand"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("focused");
    QTest::addRow("specificity all")
        << ObjectName(widget_names::SettingField(&RS::SpecStrand))
        << ObjectName(widget_names::SettingField(&RS::LongestContigMatch))
        << QStringLiteral("Specificity/Strand") << QStringLiteral("0") << QStringLiteral("All");
    QTest::addRow("specificity plus")
        << ObjectName(widget_names::SettingField(&RS::SpecStrand))
        << ObjectName(widget_names::SettingField(&RS::LongestContigMatch))
        << QStringLiteral("Specificity/Strand") << QStringLiteral("1")
        << QStringLiteral("Plus / Plus (Only)");
    QTest::addRow("efficiency minus")
        << ObjectName(widget_names::SettingField(&RS::SensitivityStrand))
        << ObjectName(widget_names::SettingField(&RS::ProbePosMismatches))
        << QStringLiteral("Efficiency/Strand") << QStringLiteral("2")
        << QStringLiteral("Minus / Minus (Only)");
}

void ParametersLayoutTest::strandGroupIsOneTabStopAtItsCheckedItem() {
    QFETCH(QString, group);
    QFETCH(QString, before);
    QFETCH(QString, stored);
    QFETCH(QString, value);
    QFETCH(QString, focused);
    TempStore temp;
    // Stored before the forms are created, so the dialog opens with this item checked.
    temp.Put(stored, value);
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    // The dialog must be the active window for key clicks to move focus and for focusWidget to
    // report it.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // The group is found by object name; both it and the preceding field must exist before keys
    // are sent.
    auto* radios = dialog->findChild<RadioGroup*>(group);
    auto* field = dialog->findChild<QLineEdit*>(before);
    QVERIFY(radios && field);
    FIND(pages, QTabWidget, dialog, widget_names::kPages);
    // Shows the sheet holding the group, so its buttons can take focus.
    ShowSheet(pages, pages->indexOf(radios->parentWidget()));
    field->setFocus(Qt::OtherFocusReason);

    // Tab from the preceding field must land on the checked item, not on the group's first item.
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Item(radios, focused)));
    // One stop only: the next Tab leaves the group, and Shift+Tab comes back to the same item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus must now be outside the group, which proves the group was only one stop.
    QVERIFY(!radios->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Item(radios, focused)));
    QCOMPARE(radios->ItemIndex(), value.toInt());  // focus alone chooses nothing

    // The arrow keys choose the next item up, as on Windows, and the Tab stop goes with it.
    const QStringList items = {QStringLiteral("All"), QStringLiteral("Plus / Plus (Only)"),
                               QStringLiteral("Minus / Minus (Only)")};
    const int index = value.toInt();
    // Clamped at zero: from index 2 the item above is 1, and from index 0 Up stays on "All".
    const int above = qMax(0, index - 1);
    // Up both moves the focus and checks the item above, which ItemIndex confirms.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Item(radios, items[above])));
    QCOMPARE(radios->ItemIndex(), above);
    // Tabbing out and back must return to the newly checked item, so the group's tab stop moved
    // with the choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Item(radios, items[above])));
}

// Expands to a main that runs every test slot; the included moc file supplies the meta-object code
// for the Q_OBJECT class defined in this source.
QTEST_MAIN(ParametersLayoutTest)
#include "ParametersLayoutTest.moc"
