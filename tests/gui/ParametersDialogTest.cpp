// The parameters dialog: what it shows, what "Ok" and "Cancel" keep, the refused numbers,
// the browse buttons and the keyboard. How it is laid out: ParametersLayoutTest.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "app/ParametersDialog.h"
#include "app/ProgramStart.h"
#include "app/RadioGroup.h"
#include "settings/SettingsStore.h"

namespace {

// The checked item's caption, or "" when none is checked.
QString Checked(QWidget* group) {
    // findChildren searches recursively, so a button inside a nested layout widget of the group is
    // found too; the first checked button in child order wins, and an empty QString comes back
    // when none is checked.
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        if (button->isChecked()) return button->text();
    }
    return QString();
}

// Returns the first radio button below the group whose caption matches exactly, or nullptr when no
// caption matches; okStoresExactlyWhatChanged calls click() on the result directly, so the caption
// it passes must exist.
QRadioButton* Item(QWidget* group, const QString& caption) {
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        if (button->text() == caption) return button;
    }
    return nullptr;
}

// Runs with the process's current directory at `path`, as the browse buttons resolve the
// fields against it.
class CurrentDirectory {
public:
    // The old folder is read before setCurrent changes it; the destructor needs that path to put
    // the process back where it was.
    explicit CurrentDirectory(const QString& path) : previous_(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    // QCOMPARE and QVERIFY leave the test function with a return on failure, so restoring here
    // makes later tests run in the original folder even when a check fails.
    ~CurrentDirectory() { QDir::setCurrent(previous_); }

private:
    // Absolute path of the current folder at construction, as QDir::currentPath gives it.
    QString previous_;
};

}  // namespace

// QTEST_MAIN runs each private slot as one test function, in declaration order; a slot ending in
// _data fills the rows that QFETCH reads in the slot of the same name, which then runs once per
// row.
class ParametersDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartShowsTheDefaults();
    void sheetsHaveTheirCaptionsAndHints();
    void okStoresExactlyWhatChanged();
    void cancelKeepsTheTypedTextForTheNextOpening();
    void strandOutOfRangeIsRefused();
    void badNumberIsRefusedWithNothingAssigned_data();
    void badNumberIsRefusedWithNothingAssigned();
    void numbersMayHaveLeadingBlanks();
    void storeThatCannotBeWrittenIsReported();
    void escapeCancelsAndEnterDoesNotConfirm();
    void browseFillsTheFieldOnlyWhenConfirmed_data();
    void browseFillsTheFieldOnlyWhenConfirmed();
    void aDatabaseIsNamedWithoutItsFileEndings();
    void browseProposesTheFieldsFolderAndName_data();
    void browseProposesTheFieldsFolderAndName();
    void howSearchesRunIsLoadedAndSaved();
    void settingsKeepTheirObjectNames();
    void everySettingComesBackUnchangedThroughOk();
};

// A fresh TempStore has no stored keys, so every widget must show the built-in default: numbers as
// decimal text, the two optional BLAST fields empty, and both strands on "Plus / Plus (Only)".
void ParametersDialogTest::firstStartShowsTheDefaults() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    // Pairs of object name and expected text; each widget is looked up by name, so a renamed field
    // fails here with its name printed instead of crashing on a null pointer.
    const QList<QPair<const char*, const char*>> texts = {
        {widget_names::SettingField(&RS::OutputFilename), "Outputs/OutputPassed.txt"},
        {widget_names::SettingField(&RS::InputFilename), "Example/N315_Example.txt"},
        {widget_names::SettingField(&RS::FailedFilename), "Outputs/OutputFailed.txt"},
        {widget_names::SettingField(&RS::FiveEndMatches), "79"},
        {widget_names::SettingField(&RS::SpecProbePos), "33"},
        {widget_names::SettingField(&RS::ThreeEndMatches), "53"},
        {widget_names::SettingField(&RS::LongestContigMatch), "30"},
        {widget_names::SettingField(&RS::TotalMismatches), "67"},
        {widget_names::SettingField(&RS::SensitivityProbePos), "50"},
        {widget_names::SettingField(&RS::ProbePosMismatches), "0"},
        {widget_names::SettingField(&RS::BlastLocation), "BLAST/blastall"},
        {widget_names::SettingField(&RS::BlastDataLib), "db/N315"},
        {widget_names::SettingField(&RS::ProbesPerSearch), ""},
        {widget_names::SettingField(&RS::ConcurrentSearches), "3"},
        {widget_names::SettingField(&RS::ClusterOptions), ""}};
    for (const auto& [name, text] : texts) {
        auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        // Checked before the text comparison, because reading text() through a null pointer would
        // crash the whole test run rather than fail this test.
        QVERIFY2(edit, name);
        QCOMPARE(edit->text(), QString::fromLatin1(text));
    }
    FIND(specificityStrand, RadioGroup, dialog, widget_names::SettingField(&RS::SpecStrand));
    FIND(sensitivityStrand, RadioGroup, dialog, widget_names::SettingField(&RS::SensitivityStrand));
    QCOMPARE(specificityStrand->title(), QStringLiteral("Strand Value"));
    QCOMPARE(Checked(specificityStrand), QStringLiteral("Plus / Plus (Only)"));
    QCOMPARE(Checked(sensitivityStrand), QStringLiteral("Plus / Plus (Only)"));
    FIND(getAll, QCheckBox, dialog, widget_names::SettingField(&RS::FindAllProbes));
    FIND(summary, QCheckBox, dialog, widget_names::SettingField(&RS::Summary));
    FIND(dual, QCheckBox, dialog, widget_names::SettingField(&RS::DualProcessor));
    FIND(firstHit, QCheckBox, dialog, widget_names::SettingField(&RS::FirstHitMustBeGene));
    QCOMPARE(firstHit->text(), QStringLiteral("First Hit Must Be The Gene"));
    QVERIFY(firstHit->isChecked());
    QCOMPARE(getAll->text(), QStringLiteral("Find All Possible Probes"));
    QCOMPARE(summary->text(), QStringLiteral("Add Hit Summary to Output"));
    QCOMPARE(dual->text(), QStringLiteral("Dual Processor"));
    QVERIFY(getAll->isChecked());
    QVERIFY(!summary->isChecked());
    QVERIFY(!dual->isChecked());
    FIND(cluster, QComboBox, dialog, widget_names::SettingField(&RS::Cluster));
    QCOMPARE(cluster->count(), 2);
    QCOMPARE(cluster->itemText(0), QStringLiteral("This machine"));
    QCOMPARE(cluster->itemText(1), QStringLiteral("SLURM"));
    QCOMPARE(cluster->currentIndex(), 0);
    // The options field is disabled while index 0 ("This machine") is current;
    // howSearchesRunIsLoadedAndSaved shows it turning on and off as the cluster choice changes.
    QVERIFY(
        !dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::ClusterOptions)))
             ->isEnabled());
    FIND(ok, QPushButton, dialog, widget_names::kOkButton);
    FIND(cancel, QPushButton, dialog, widget_names::kCancelButton);
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // Every file field with a browse button shows the same "..." caption.
    for (const char* name : {widget_names::SettingBrowse(&RS::OutputFilename),
                             widget_names::SettingBrowse(&RS::InputFilename),
                             widget_names::SettingBrowse(&RS::FailedFilename),
                             widget_names::SettingBrowse(&RS::BlastLocation)}) {
        auto* browse = dialog->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(browse, name);
        QCOMPARE(browse->text(), QStringLiteral("..."));
    }
    // Labels are checked by object name as well, so both the wording and the link between a
    // setting and its label are held fixed.
    const QList<QPair<const char*, const char*>> labels = {
        {widget_names::SettingLabel(&RS::OutputFilename), "Passed Probe Output File"},
        {widget_names::SettingLabel(&RS::InputFilename), "Array Designer Output File"},
        {widget_names::SettingLabel(&RS::FailedFilename), "Failed Gene Output File"},
        {widget_names::SettingLabel(&RS::FiveEndMatches), "Percent Matches Allowed (5'-end)"},
        {widget_names::SettingLabel(&RS::SpecProbePos),
         "Percent Position on Probe of Region Separation (defined from 3'-end)"},
        {widget_names::SettingLabel(&RS::ThreeEndMatches), "Percent Matches Allowed 3' Region"},
        {widget_names::SettingLabel(&RS::LongestContigMatch), "Percent Longest Contiguous Match"},
        {widget_names::SettingLabel(&RS::TotalMismatches), "Percent Total Mismatches Allowed"},
        {widget_names::SettingLabel(&RS::SensitivityProbePos),
         "Percent Position on Probe of the Last Allowed Mismatch (3' end)"},
        {widget_names::SettingLabel(&RS::ProbePosMismatches),
         "Percent Mismatches Allowed in this Region"},
        {widget_names::SettingLabel(&RS::BlastLocation), "Blast Location"},
        {widget_names::SettingLabel(&RS::BlastDataLib), "Blast Database"},
        {widget_names::SettingLabel(&RS::ProbesPerSearch), "Probes per Search"},
        {widget_names::SettingLabel(&RS::ConcurrentSearches), "Concurrent Searches"},
        {widget_names::SettingLabel(&RS::Cluster), "Cluster"},
        {widget_names::SettingLabel(&RS::ClusterOptions), "Cluster Options"}};
    for (const auto& [name, caption] : labels) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QCOMPARE(label->text(), QString::fromLatin1(caption));
    }
}

// The sheets stand as tabs on the left edge, the first one current, each with its caption and a
// hint that is set on both the tab and the page widget.
void ParametersDialogTest::sheetsHaveTheirCaptionsAndHints() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Parameters"));
    FIND(pages, QTabWidget, dialog, widget_names::kPages);
    QCOMPARE(pages->tabPosition(), QTabWidget::West);
    QCOMPARE(pages->currentIndex(), 0);
    const QStringList captions = {QStringLiteral("General"), QStringLiteral("Specificity"),
                                  QStringLiteral("Efficiency"), QStringLiteral("BLAST")};
    const QStringList hints = {QStringLiteral("General"), QStringLiteral("Accuracy"),
                               QStringLiteral("Consistency"), QStringLiteral("Network")};
    QCOMPARE(pages->count(), 4);
    // The tab tooltip appears over the tab itself; the page widget's tooltip is what a control on
    // the page falls back to when it has no hint of its own.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pages->tabText(i), captions[i]);
        QCOMPARE(pages->tabToolTip(i), hints[i]);
        QCOMPARE(pages->widget(i)->toolTip(), hints[i]);
    }
    // The controls carry no hint of their own, so the sheet's shows over them.
    FIND(edit4, QLineEdit, dialog, widget_names::SettingField(&RS::SpecProbePos));
    QVERIFY(edit4->toolTip().isEmpty());
    // indexOf finds only page widgets, so this passes only when the field's direct parent is the
    // Specificity page itself (index 1), not a container nested inside it.
    QCOMPARE(pages->indexOf(edit4->parentWidget()), 1);
}

// Five settings are changed through their widgets; after "Ok" the store must hold exactly those
// five keys and the in-memory settings must equal the defaults with the same five edits.
void ParametersDialogTest::okStoresExactlyWhatChanged() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    // The dialog is shown first so that "Ok" closing it can be seen through isHidden and result().
    dialog->show();
    FIND(edit5, QLineEdit, dialog, widget_names::SettingField(&RS::ThreeEndMatches));
    FIND(edit12, QLineEdit, dialog, widget_names::SettingField(&RS::BlastDataLib));
    FIND(summary, QCheckBox, dialog, widget_names::SettingField(&RS::Summary));
    FIND(strand, RadioGroup, dialog, widget_names::SettingField(&RS::SpecStrand));
    FIND(firstHit, QCheckBox, dialog, widget_names::SettingField(&RS::FirstHitMustBeGene));
    edit5->setText(QStringLiteral("60"));
    firstHit->setChecked(false);
    edit12->setText(QStringLiteral("db/COL"));
    summary->setChecked(true);
    // A real click, rather than setChecked, goes through the same signals a user's click would.
    // "All" is saved as strand 0, while the default "Plus / Plus (Only)" is 1 (see
    // strandOutOfRangeIsRefused).
    Item(strand, QStringLiteral("All"))->click();
    FIND(ok, QPushButton, dialog, widget_names::kOkButton);
    QTest::mouseClick(ok, Qt::LeftButton);

    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Keys carry their sheet's section, and check boxes are written as "1" and "0"; settings left
    // at their defaults get no key at all.
    const QMap<QString, QString> expected = {
        {QStringLiteral("Software/Pembrask/Summary"), QStringLiteral("1")},
        {QStringLiteral("Software/Pembrask/Specificity/3' End Matches"), QStringLiteral("60")},
        {QStringLiteral("Software/Pembrask/Specificity/Strand"), QStringLiteral("0")},
        {QStringLiteral("Software/Pembrask/BLAST/BLAST Data Lib"), QStringLiteral("db/COL")},
        {QStringLiteral("Software/Pembrask/BLAST/First Hit Must Be The Gene"),
         QStringLiteral("0")}};
    QCOMPARE(temp.Stored(), expected);
    // Starts from the defaults so that every setting not edited above is also required to be
    // unchanged.
    pembrask::RunSettings wanted = pembrask::DefaultSettings();
    wanted.ThreeEndMatches = 60;
    wanted.BlastDataLib = "db/COL";
    wanted.Summary = true;
    wanted.SpecStrand = 0;
    wanted.FirstHitMustBeGene = false;
    QVERIFY(temp.settings == wanted);
}

// Cancel assigns and stores nothing, yet the dialog's widgets keep what was typed, so the next
// opening shows it again; a bad number such as "oops" is not checked on Cancel.
void ParametersDialogTest::cancelKeepsTheTypedTextForTheNextOpening() {
    TempStore temp;
    // Created before the dialog opens, so it can act on the modal dialog; each action queued with
    // Then is what closes the dialog, so OpenParameters returns only after that action has run.
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    watcher.Then([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::OutputFilename)))
            ->setText(QStringLiteral("mine.txt"));
        dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::TotalMismatches)))
            ->setText(QStringLiteral("oops"));
        dialog->findChild<QPushButton*>(ObjectName(widget_names::kCancelButton))->click();
    });
    form1->OpenParameters();
    QCOMPARE(temp.settings.OutputFilename, std::string("Outputs/OutputPassed.txt"));
    // Nothing was written to the store by the cancelled opening.
    QVERIFY(temp.Stored().isEmpty());

    QString shown1, shown7;
    // Captures by reference so the texts read inside the modal dialog are still available after
    // OpenParameters returns.
    watcher.Then([&](QWidget* dialog) {
        shown1 =
            dialog
                ->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::OutputFilename)))
                ->text();
        shown7 = dialog
                     ->findChild<QLineEdit*>(
                         ObjectName(widget_names::SettingField(&RS::TotalMismatches)))
                     ->text();
        dialog->findChild<QPushButton*>(ObjectName(widget_names::kCancelButton))->click();
    });
    form1->OpenParameters();
    QCOMPARE(shown1, QStringLiteral("mine.txt"));
    QCOMPARE(shown7, QStringLiteral("oops"));
    // Both queued actions were used up and no message box came up, so neither opening raised a
    // refusal.
    QCOMPARE(watcher.PendingActions(), 0);
    QVERIFY(watcher.Boxes().isEmpty());
}

void ParametersDialogTest::strandOutOfRangeIsRefused() {
    // A strand outside 0 to 2 would let no alignment qualify: it is refused when the store is
    // loaded, said so at the start, and the dialog shows and saves the default.
    TempStore temp;
    // Raw values are put into the store before the forms load it; the loader has to find and
    // refuse them.
    temp.Put(QStringLiteral("Specificity/Strand"), QStringLiteral("7"));
    temp.Put(QStringLiteral("Efficiency/Strand"), QStringLiteral("-3"));
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    // Both refusals come in one box, one line per key, Specificity before Efficiency, each naming
    // the value, the setting and its allowed range.
    QCOMPARE(watcher.Boxes().size(), 1);
    QCOMPARE(watcher.Boxes().first().text,
             QStringLiteral("'7' is not allowed for 'Strand' (from 0 to 2)\n"
                            "'-3' is not allowed for 'Strand' (from 0 to 2)"));
    ParametersDialog* dialog = form1->Parameters();
    FIND(specificity, RadioGroup, dialog, widget_names::SettingField(&RS::SpecStrand));
    FIND(sensitivity, RadioGroup, dialog, widget_names::SettingField(&RS::SensitivityStrand));
    QCOMPARE(Checked(specificity), QStringLiteral("Plus / Plus (Only)"));
    QCOMPARE(Checked(sensitivity), QStringLiteral("Plus / Plus (Only)"));

    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    // Both strands fell back to the default 1, and saving that default removed the refused keys
    // that were put into the store, instead of keeping "7" and "-3".
    QCOMPARE(temp.settings.SpecStrand, 1);
    QCOMPARE(temp.settings.SensitivityStrand, 1);
    QVERIFY(!temp.Stored().contains(QStringLiteral("Software/Pembrask/Specificity/Strand")));
    QVERIFY(!temp.Stored().contains(QStringLiteral("Software/Pembrask/Efficiency/Strand")));
}

// Each row gives a field's object name, the text typed into it, and the exact message expected.
// Text that does not parse gets the plain integer message; a parsed number outside its range gets
// a message naming the label, its sheet and the allowed range.
void ParametersDialogTest::badNumberIsRefusedWithNothingAssigned_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString notInteger = QStringLiteral("'%1' is not a valid integer value.");
    QTest::addRow("letter after digits")
        << ObjectName(widget_names::SettingField(&RS::ThreeEndMatches)) << QStringLiteral("53a")
        << notInteger.arg(QStringLiteral("53a"));
    QTest::addRow("empty") << ObjectName(widget_names::SettingField(&RS::ProbePosMismatches))
                           << QString() << notInteger.arg(QString());
    // 2147483648 is one more than the largest 32-bit signed int, so it fails to parse and is
    // reported as not an integer rather than as out of range.
    QTest::addRow("beyond 32 bits")
        << ObjectName(widget_names::SettingField(&RS::LongestContigMatch))
        << QStringLiteral("2147483648") << notInteger.arg(QStringLiteral("2147483648"));
    // A trailing blank is refused, while leading blanks are accepted
    // (numbersMayHaveLeadingBlanks).
    QTest::addRow("blank after digits")
        << ObjectName(widget_names::SettingField(&RS::SensitivityProbePos)) << QStringLiteral("40 ")
        << notInteger.arg(QStringLiteral("40 "));
    QTest::addRow("specificity probe pos 100")
        << ObjectName(widget_names::SettingField(&RS::SpecProbePos)) << QStringLiteral("100")
        << QStringLiteral(
               "'100' is not a valid \"Probe Pos\" on the Specificity tab: it must "
               "be from 0 to 99.");
    QTest::addRow("efficiency probe pos 250")
        << ObjectName(widget_names::SettingField(&RS::SensitivityProbePos)) << QStringLiteral("250")
        << QStringLiteral(
               "'250' is not a valid \"Probe Pos\" on the Efficiency tab: it must "
               "be from 0 to 99.");
    QTest::addRow("percent above 100")
        << ObjectName(widget_names::SettingField(&RS::FiveEndMatches)) << QStringLiteral("1000")
        << QStringLiteral(
               "'1000' is not a valid \"5' End Matches\" on the Specificity tab: it must "
               "be from 0 to 100.");
    QTest::addRow("negative percent")
        << ObjectName(widget_names::SettingField(&RS::TotalMismatches)) << QStringLiteral("-1")
        << QStringLiteral(
               "'-1' is not a valid \"Total Mismatches\" on the Efficiency tab: it must "
               "be from 0 to 100.");
    // For probes per search, an empty field is accepted (it is the default shown), while -1 falls
    // below the range of 0 to 100000.
    QTest::addRow("probes per search -1")
        << ObjectName(widget_names::SettingField(&RS::ProbesPerSearch)) << QStringLiteral("-1")
        << QStringLiteral(
               "'-1' is not a valid \"Probes per Search\" on the BLAST tab: it must "
               "be from 0 to 100000; 0 is Automatic.");
    QTest::addRow("concurrent searches 1001")
        << ObjectName(widget_names::SettingField(&RS::ConcurrentSearches)) << QStringLiteral("1001")
        << QStringLiteral(
               "'1001' is not a valid \"Concurrent Searches\" on the BLAST tab: it "
               "must be from 1 to 1000.");
    QTest::addRow("concurrent searches not a number")
        << ObjectName(widget_names::SettingField(&RS::ConcurrentSearches)) << QStringLiteral("two")
        << notInteger.arg(QStringLiteral("two"));
}

// Three valid edits and one bad field, then "Ok": one refusal box, the dialog stays open with
// focus and its current sheet on the bad field, and neither the settings nor the store take any of
// the edits, so every field is checked before anything is assigned.
void ParametersDialogTest::badNumberIsRefusedWithNothingAssigned() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    // Good new values before and after the bad one: none of them may reach the settings.
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::OutputFilename)))
        ->setText(QStringLiteral("new.txt"));
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::FiveEndMatches)))
        ->setText(QStringLiteral("70"));
    dialog->findChild<QCheckBox*>(ObjectName(widget_names::SettingField(&RS::DualProcessor)))
        ->setChecked(true);
    // The row's field is looked up by object name; a name that matches no line edit fails here.
    auto* bad = dialog->findChild<QLineEdit*>(field);
    QVERIFY(bad);
    bad->setText(typed);
    // Taken after typing, since typing into the widgets alone must not touch the settings.
    const pembrask::RunSettings before = temp.settings;

    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);

    QCOMPARE(watcher.Boxes().size(), 1);
    QCOMPARE(watcher.Boxes().first().title, QStringLiteral("Pembrask"));
    QCOMPARE(watcher.Boxes().first().text, message);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(bad));
    auto* pages = dialog->findChild<QTabWidget*>(ObjectName(widget_names::kPages));
    // Fields sit directly on their page, so this shows the dialog switched to the bad field's
    // sheet; for the "efficiency probe pos 250" row the Efficiency sheet comes to the front.
    QCOMPARE(pages->currentWidget(), bad->parentWidget());
    QVERIFY(temp.settings == before);
    QVERIFY(temp.Stored().isEmpty());
}

// "  5" is read as 5 despite its leading blanks, and both range ends given here (99 for the probe
// position, 100000 for probes per search) are accepted, so those bounds are inclusive.
void ParametersDialogTest::numbersMayHaveLeadingBlanks() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::FiveEndMatches)))
        ->setText(QStringLiteral("  5"));
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::SpecProbePos)))
        ->setText(QStringLiteral("99"));
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::ProbesPerSearch)))
        ->setText(QStringLiteral(" 100000"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    QCOMPARE(temp.settings.FiveEndMatches, 5);
    QCOMPARE(temp.settings.SpecProbePos, 99);
    QCOMPARE(temp.settings.ProbesPerSearch, 100000);
}

void ParametersDialogTest::storeThatCannotBeWrittenIsReported() {
    // The store's folder is taken by a plain file, so the store can never be written.
    TempStore temp(QStringLiteral("taken/Pembrask.ini"));
    // A plain file named "taken" is created where that folder should be, so the folder cannot be
    // made and writing the store fails.
    QFile taken(QDir(temp.Dir()).filePath(QStringLiteral("taken")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    dialog->findChild<QLineEdit*>(ObjectName(widget_names::SettingField(&RS::LongestContigMatch)))
        ->setText(QStringLiteral("40"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);

    QCOMPARE(watcher.Boxes().size(), 1);
    QCOMPARE(watcher.Boxes().first().title, QStringLiteral("Pembrask"));
    // The message names the store's full path.
    QCOMPARE(watcher.Boxes().first().text,
             QStringLiteral("Failed to set data for '%1'").arg(temp.Path()));
    // The values were taken all the same, and the dialog is closed.
    QCOMPARE(temp.settings.LongestContigMatch, 40);
    QVERIFY(dialog->isHidden());
}

// Return and Enter close the dialog from no widget, not even from the buttons, and only Escape
// closes it, as a rejection that assigns nothing.
void ParametersDialogTest::escapeCancelsAndEnterDoesNotConfirm() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    // Waits until the window is really on screen, so the key events below reach a live window.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    FIND(edit3, QLineEdit, dialog, widget_names::SettingField(&RS::FiveEndMatches));
    edit3->setText(QStringLiteral("12"));
    // Both Return and Enter are sent to the field and to each button; the dialog must still be
    // visible after each target, and the failure message names the target.
    for (const char* name : {widget_names::SettingField(&RS::FiveEndMatches),
                             widget_names::kOkButton, widget_names::kCancelButton}) {
        QWidget* target = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QVERIFY2(dialog->isVisible(), name);
    }
    // 79 is the default shown on first start; the typed "12" has not been assigned.
    QCOMPARE(temp.settings.FiveEndMatches, 79);
    QTest::keyClick(edit3, Qt::Key_Escape);
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(temp.settings.FiveEndMatches, 79);
    QVERIFY(temp.Stored().isEmpty());
}

// Each row gives a browse button, the field it fills, and whether its file dialog saves (both
// output files) or opens (the probe table, blastall and the database).
void ParametersDialogTest::browseFillsTheFieldOnlyWhenConfirmed_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");
    QTest::addRow("passed file") << ObjectName(widget_names::SettingBrowse(&RS::OutputFilename))
                                 << ObjectName(widget_names::SettingField(&RS::OutputFilename))
                                 << int(QFileDialog::AcceptSave);
    QTest::addRow("probe table") << ObjectName(widget_names::SettingBrowse(&RS::InputFilename))
                                 << ObjectName(widget_names::SettingField(&RS::InputFilename))
                                 << int(QFileDialog::AcceptOpen);
    QTest::addRow("failed file") << ObjectName(widget_names::SettingBrowse(&RS::FailedFilename))
                                 << ObjectName(widget_names::SettingField(&RS::FailedFilename))
                                 << int(QFileDialog::AcceptSave);
    QTest::addRow("blastall") << ObjectName(widget_names::SettingBrowse(&RS::BlastLocation))
                              << ObjectName(widget_names::SettingField(&RS::BlastLocation))
                              << int(QFileDialog::AcceptOpen);
    QTest::addRow("database") << ObjectName(widget_names::SettingBrowse(&RS::BlastDataLib))
                              << ObjectName(widget_names::SettingField(&RS::BlastDataLib))
                              << int(QFileDialog::AcceptOpen);
}

// Choosing a database file fills the field with its absolute path minus the database's own
// endings: "db/N315.nin" and "db/N315.nsq" both give "db/N315", "db/big.00.nin" also loses its
// volume number to give "db/big", and an ending that is not stripped, as in "db/genes.v2", is kept
// whole.
void ParametersDialogTest::aDatabaseIsNamedWithoutItsFileEndings() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    FIND(edit, QLineEdit, dialog, widget_names::SettingField(&RS::BlastDataLib));
    FIND(browse, QToolButton, dialog, widget_names::SettingBrowse(&RS::BlastDataLib));
    const QDir dir(temp.Dir());
    QVERIFY(dir.mkpath(QStringLiteral("db")));
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("db/N315.nin"), QStringLiteral("db/N315")},
        {QStringLiteral("db/N315.nsq"), QStringLiteral("db/N315")},
        {QStringLiteral("db/big.00.nin"), QStringLiteral("db/big")},
        {QStringLiteral("db/all.nal"), QStringLiteral("db/all")},
        {QStringLiteral("db/genes.v2"), QStringLiteral("db/genes.v2")},
    };
    for (const auto& [chosen, named] : cases) {
        // The chosen file is created on disk first, so the file dialog selects an existing file.
        QFile file(dir.absoluteFilePath(chosen));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The runner stands in for running the file dialog: it selects the file and reports
        // confirmation, so no window is shown. It is replaced on each pass and captures the
        // current case by reference.
        dialog->SetFileDialogRunner([&](QFileDialog& fileDialog) {
            fileDialog.selectFile(dir.absoluteFilePath(chosen));
            return true;
        });
        browse->click();
        QCOMPARE(edit->text(), dir.absoluteFilePath(named));
    }
}

// A dismissed file dialog leaves the field as it was; a confirmed one puts the chosen path into
// the field, and the settings themselves stay at their defaults.
void ParametersDialogTest::browseFillsTheFieldOnlyWhenConfirmed() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, mode);
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    auto* edit = dialog->findChild<QLineEdit*>(field);
    auto* browse = dialog->findChild<QToolButton*>(button);
    QVERIFY(edit && browse);
    const QString before = edit->text();

    int shown = 0;
    // Returning false from the runner makes it behave as a cancelled file dialog.
    dialog->SetFileDialogRunner([&](QFileDialog& fileDialog) {
        ++shown;
        // QCOMPARE and QVERIFY expand to a bare return on failure, which would not compile inside
        // this lambda, since it returns bool; the inner void lambda lets them record the failure
        // and stop checking.
        [&] {
            QCOMPARE(int(fileDialog.acceptMode()), mode);
            // Every browse button asks for no overwrite confirmation and allows any file name,
            // including the buttons that open a file.
            QVERIFY(fileDialog.testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(fileDialog.fileMode(), QFileDialog::AnyFile);
        }();
        return false;
    });
    browse->click();
    // Exactly one file dialog per click.
    QCOMPARE(shown, 1);
    QCOMPARE(edit->text(), before);

    // The name contains a blank and must come back verbatim.
    const QString chosen = QDir(temp.Dir()).absoluteFilePath(QStringLiteral("chosen file.txt"));
    dialog->SetFileDialogRunner([&](QFileDialog& fileDialog) {
        fileDialog.selectFile(chosen);
        return true;
    });
    browse->click();
    QCOMPARE(edit->text(), chosen);
    // Browsing fills the field only; the setting changes with "Ok".
    QVERIFY(temp.settings == pembrask::DefaultSettings());
}

// Rows give the button, the text typed into its field, the folder the file dialog must open in
// (empty meaning the current folder itself) and the file it must propose, both relative to the
// current folder. "Example/../BLAST/blastall" opens in BLAST and proposes "BLAST/blastall", so the
// ".." is resolved first; a field whose folder does not exist, or a bare name, opens in the
// current folder.
void ParametersDialogTest::browseProposesTheFieldsFolderAndName_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");  // the folder the file dialog opens in
    QTest::addColumn<QString>("file");    // the file it proposes and gives back
    // In the test's current folder, Example/ and BLAST/ exist, Outputs/ does not.
    QTest::addRow("file in a folder")
        << ObjectName(widget_names::SettingBrowse(&RS::InputFilename))
        << QStringLiteral("Example/N315_Example.txt") << QStringLiteral("Example")
        << QStringLiteral("Example/N315_Example.txt");
    QTest::addRow("name that does not exist yet")
        << ObjectName(widget_names::SettingBrowse(&RS::OutputFilename))
        << QStringLiteral("Example/new.txt") << QStringLiteral("Example")
        << QStringLiteral("Example/new.txt");
    QTest::addRow("folder not made yet")
        << ObjectName(widget_names::SettingBrowse(&RS::FailedFilename))
        << QStringLiteral("Outputs/OutputFailed.txt") << QString()
        << QStringLiteral("Outputs/OutputFailed.txt");
    QTest::addRow("dot-dot") << ObjectName(widget_names::SettingBrowse(&RS::BlastLocation))
                             << QStringLiteral("Example/../BLAST/blastall")
                             << QStringLiteral("BLAST") << QStringLiteral("BLAST/blastall");
    QTest::addRow("bare name") << ObjectName(widget_names::SettingBrowse(&RS::InputFilename))
                               << QStringLiteral("probes.txt") << QString()
                               << QStringLiteral("probes.txt");
}

void ParametersDialogTest::browseProposesTheFieldsFolderAndName() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    TempStore temp;
    QDir work(temp.Dir());
    // Builds the folders and the probe table that the rows expect to find in the current folder.
    QVERIFY(work.mkpath(QStringLiteral("Example")) && work.mkpath(QStringLiteral("BLAST")));
    QFile table(work.filePath(QStringLiteral("Example/N315_Example.txt")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.close();
    // canonicalPath resolves symbolic links, so it matches the absolute paths the file dialog
    // reports when the temporary folder is reached through a link.
    const QString root = QDir(temp.Dir()).canonicalPath();
    // From here to the end of the test the relative field texts resolve against the temporary
    // folder; the previous folder is restored on return.
    const CurrentDirectory inWork(root);
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    auto* browse = dialog->findChild<QToolButton*>(button);
    QVERIFY(browse);
    // Maps each browse button to its field; the rows use only these four buttons.
    const QMap<QString, QString> fields = {
        {ObjectName(widget_names::SettingBrowse(&RS::OutputFilename)),
         ObjectName(widget_names::SettingField(&RS::OutputFilename))},
        {ObjectName(widget_names::SettingBrowse(&RS::InputFilename)),
         ObjectName(widget_names::SettingField(&RS::InputFilename))},
        {ObjectName(widget_names::SettingBrowse(&RS::FailedFilename)),
         ObjectName(widget_names::SettingField(&RS::FailedFilename))},
        {ObjectName(widget_names::SettingBrowse(&RS::BlastLocation)),
         ObjectName(widget_names::SettingField(&RS::BlastLocation))}};
    auto* edit = dialog->findChild<QLineEdit*>(fields.value(button));
    QVERIFY(edit);
    edit->setText(typed);

    // The real file dialog, confirmed as it opens: what it proposes is what it gives back.
    QString shownFolder;
    QStringList proposed;
    // Any modal that is not a file dialog is closed so that the test cannot hang; for the file
    // dialog, the folder and the proposed files are read before it is accepted.
    watcher.Then([&](QWidget* modal) {
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (!fileDialog) {
            modal->close();
            return;
        }
        shownFolder = fileDialog->directory().absolutePath();
        proposed = fileDialog->selectedFiles();
        // accept is called through QDialog, and virtual dispatch still runs the file dialog's
        // override.
        static_cast<QDialog*>(fileDialog)->accept();  // the file dialog's own accept
    });
    browse->click();
    // The action was used up, so the real file dialog was shown.
    QCOMPARE(watcher.PendingActions(), 0);
    // An empty folder column stands for the current folder itself.
    QCOMPARE(shownFolder, folder.isEmpty() ? root : QDir(root).filePath(folder));
    const QString expected = QDir(root).filePath(file);
    QCOMPARE(proposed, QStringList{expected});
    QCOMPARE(edit->text(), expected);
}

// Values put into the store show up on load: the stored "slurm" selects the "SLURM" item, and the
// options field is enabled for it.
void ParametersDialogTest::howSearchesRunIsLoadedAndSaved() {
    TempStore temp;
    temp.Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("50"));
    temp.Put(QStringLiteral("BLAST/Concurrent Searches"), QStringLiteral("8"));
    temp.Put(QStringLiteral("BLAST/Cluster"), QStringLiteral("slurm"));
    temp.Put(QStringLiteral("BLAST/Cluster Options"), QStringLiteral("--partition=short --mem=2G"));
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    FIND(perSearch, QLineEdit, dialog, widget_names::SettingField(&RS::ProbesPerSearch));
    FIND(concurrent, QLineEdit, dialog, widget_names::SettingField(&RS::ConcurrentSearches));
    FIND(cluster, QComboBox, dialog, widget_names::SettingField(&RS::Cluster));
    FIND(options, QLineEdit, dialog, widget_names::SettingField(&RS::ClusterOptions));
    QCOMPARE(perSearch->text(), QStringLiteral("50"));
    QCOMPARE(concurrent->text(), QStringLiteral("8"));
    QCOMPARE(cluster->currentText(), QStringLiteral("SLURM"));
    QCOMPARE(options->text(), QStringLiteral("--partition=short --mem=2G"));
    QVERIFY(options->isEnabled());

    // Back to the default probes per search, typed as the field names it, on this machine;
    // the scheduler's options wait, kept.
    QCOMPARE(perSearch->placeholderText(), QStringLiteral("Automatic"));
    dialog->show();
    // " automatic ", blanks and lowercase included, is read as the default 0, which is then not
    // stored; the key put in above is removed.
    perSearch->setText(QStringLiteral(" automatic "));
    concurrent->setText(QStringLiteral("2"));
    // Choosing "This machine" disables the options field and saves the cluster as an empty string,
    // which leaves no key; the options text is still saved, since it differs from its default.
    cluster->setCurrentIndex(cluster->findText(QStringLiteral("This machine")));
    QVERIFY(!options->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    const QMap<QString, QString> expected = {
        {QStringLiteral("Software/Pembrask/BLAST/Concurrent Searches"), QStringLiteral("2")},
        {QStringLiteral("Software/Pembrask/BLAST/Cluster Options"),
         QStringLiteral("--partition=short --mem=2G")}};
    QCOMPARE(temp.Stored(), expected);
    QCOMPARE(temp.settings.ProbesPerSearch, 0);
    QCOMPARE(temp.settings.Cluster, std::string());

    dialog->show();
    // Choosing the scheduler again stores the lowercase "slurm" while the item reads "SLURM".
    cluster->setCurrentIndex(cluster->findText(QStringLiteral("SLURM")));
    QVERIFY(options->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QCOMPARE(temp.Stored().value(QStringLiteral("Software/Pembrask/BLAST/Cluster")),
             QStringLiteral("slurm"));
    QCOMPARE(temp.settings.Cluster, std::string("slurm"));
}

// For each listed setting, every named widget must be the only one of that name in the dialog,
// with its sheet as its direct parent, and the settings table must hold the same names; an empty
// name means the setting has no such widget.
void ParametersDialogTest::settingsKeepTheirObjectNames() {
    // The names users' scripts and accessibility tools know the fields by, written out here
    // rather than taken from the settings table, whose rows hold them.
    struct Named {
        const pembrask::SettingInfo& setting;
        const char* page;
        const char* field;
        const char* label;
        const char* browse;
    };
    using pembrask::SettingOf;
    // Each row gives the setting, its sheet, and the names of its field, label and browse button.
    const Named named[] = {
        {SettingOf(&RS::OutputFilename), "TabGeneral", "Edit1", "OutputFileLabel", "SpeedButton1"},
        {SettingOf(&RS::InputFilename), "TabGeneral", "Edit2", "Label1", "SpeedButton2"},
        {SettingOf(&RS::FailedFilename), "TabGeneral", "Edit14", "Label13", "SpeedButton3"},
        {SettingOf(&RS::Summary), "TabGeneral", "CheckBox2", "", ""},
        {SettingOf(&RS::FiveEndMatches), "TabSpecificity", "Edit3", "Label2", ""},
        {SettingOf(&RS::SpecProbePos), "TabSpecificity", "Edit4", "Label5", ""},
        {SettingOf(&RS::ThreeEndMatches), "TabSpecificity", "Edit5", "Label8", ""},
        {SettingOf(&RS::LongestContigMatch), "TabSpecificity", "Edit6", "Label9", ""},
        {SettingOf(&RS::SpecStrand), "TabSpecificity", "RadioGroup2", "", ""},
        {SettingOf(&RS::TotalMismatches), "TabEfficiency", "Edit7", "Label3", ""},
        {SettingOf(&RS::SensitivityProbePos), "TabEfficiency", "Edit8", "Label4", ""},
        {SettingOf(&RS::ProbePosMismatches), "TabEfficiency", "Edit9", "Label6", ""},
        {SettingOf(&RS::SensitivityStrand), "TabEfficiency", "RadioGroup1", "", ""},
        {SettingOf(&RS::BlastLocation), "TabBlast", "Edit10", "Label7", "SpeedButton4"},
        {SettingOf(&RS::BlastDataLib), "TabBlast", "Edit12", "Label11", "SpeedButton5"},
        {SettingOf(&RS::FindAllProbes), "TabBlast", "CheckBox1", "", ""},
        {SettingOf(&RS::DualProcessor), "TabBlast", "CheckBox3", "", ""},
        {SettingOf(&RS::FirstHitMustBeGene), "TabBlast", "CheckBox4", "", ""},
        {SettingOf(&RS::ProbesPerSearch), "TabBlast", "Edit15", "Label14", ""},
        {SettingOf(&RS::ConcurrentSearches), "TabBlast", "Edit16", "Label15", ""},
        {SettingOf(&RS::Cluster), "TabBlast", "ComboBox1", "Label16", ""},
        {SettingOf(&RS::ClusterOptions), "TabBlast", "Edit17", "Label17", ""},
    };
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    ParametersDialog* dialog = form1->Parameters();
    for (const Named& one : named) {
        const QString key = QString::fromStdString(pembrask::SettingKey(one.setting));
        for (const char* name : {one.field, one.label, one.browse}) {
            // An empty name is skipped in the widget search, but it still takes part in the
            // comparison with the table below, so the table must have no widget there either.
            if (!*name) continue;
            // One widget of that name in the whole dialog, on its sheet.
            const QList<QWidget*> found = dialog->findChildren<QWidget*>(ObjectName(name));
            // On failure the message names the setting's key and the widget name.
            QVERIFY2(found.size() == 1, qPrintable(key + QStringLiteral(": ") + ObjectName(name)));
            QCOMPARE(found.first()->parentWidget()->objectName(), ObjectName(one.page));
        }
        QCOMPARE(ObjectName(one.setting.dialog.name), ObjectName(one.field));
        QCOMPARE(ObjectName(one.setting.dialog.label), ObjectName(one.label));
        QCOMPARE(ObjectName(one.setting.dialog.browse), ObjectName(one.browse));
    }
}

// Each setting is moved off its default: a text with choices takes the last choice that differs
// from its default, a text without choices becomes "elsewhere/" plus its key, an integer goes up
// by one unless it is already at its maximum (79 for the 5'-end matches becomes 80, 100 would
// become 99), and a switch is flipped.
void ParametersDialogTest::everySettingComesBackUnchangedThroughOk() {
    // Every setting away from its default, whatever its widget: the dialog shows each value in
    // its own field and "Ok" takes every one from there.
    pembrask::RunSettings changed = pembrask::DefaultSettings();
    for (const pembrask::SettingInfo& info : pembrask::SettingsTable()) {
        switch (info.kind) {
            case pembrask::SettingKind::Text:
                // Every choice that differs from the default overwrites the one before, so the
                // last such choice in the table is the one used.
                for (const std::string& choice : info.choices) {
                    if (choice != info.textDefault) changed.*info.text = choice;
                }
                if (info.choices.empty()) {
                    changed.*info.text = "elsewhere/" + pembrask::SettingKey(info);
                }
                break;
            case pembrask::SettingKind::Integer:
                changed.*info.integer = info.integerDefault < info.maximum
                                            ? info.integerDefault + 1
                                            : info.integerDefault - 1;
                break;
            case pembrask::SettingKind::Switch:
                changed.*info.flag = !info.switchDefault;
                break;
        }
    }
    TempStore temp;
    // Saved through the settings code and then loaded by CreateForms, so the first check covers
    // the save and load round trip.
    pembrask::SaveSettings(changed, temp.Store());
    auto form1 = CreateForms(temp.settings, temp.Store());
    QVERIFY(temp.settings == changed);
    // What "Ok" assigns comes from the fields alone: the settings it writes to are back at
    // their defaults meanwhile.
    temp.settings = pembrask::DefaultSettings();
    ParametersDialog* dialog = form1->Parameters();
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    QVERIFY(temp.settings == changed);
    // Every setting now differs from its default, so each one has its own stored key and the count
    // equals the table's size.
    QCOMPARE(temp.Stored().size(), static_cast<int>(pembrask::SettingsTable().size()));
}

// Builds the application object and runs every test slot; the class is declared in this .cpp file,
// so its moc output is included just below.
QTEST_MAIN(ParametersDialogTest)
#include "ParametersDialogTest.moc"
