#include "app/Parameter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ErrorBox.h"
#include "app/ParameterRadioGroup.h"

using pembrask::RunSettings;

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text); }
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

const QStringList& StrandItems() {
    static const QStringList items = {QStringLiteral("All"), QStringLiteral("Plus / Plus (Only)"),
                                      QStringLiteral("Minus / Minus (Only)")};
    return items;
}

QLabel* NewLabel(const char* name, const QString& caption, QWidget* page) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The number fields take leading blanks, as a number typed after a stray space is still the
// number the user meant; anything else that is not a whole 32-bit integer is refused.
bool ParseField(const QString& text, int32_t& value) {
    std::string bytes = Bytes(text);
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    return pembrask::ParseInt32(bytes.substr(first), value);
}

}  // namespace

TForm2::TForm2(RunSettings& settings, QSettings& store, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      store_(store),
      runFileDialog_([](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Parameters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    // The layout was drawn for a font whose average character is 5 pixels wide; widths
    // follow the font actually in use.
    scale_ = qMax<qreal>(1.0, fontMetrics().averageCharWidth() / 5.0);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::West);
    // The sheet grows until every tab shows, rather than hiding tabs behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    BuildGeneralTab();
    BuildSpecificityTab();
    BuildEfficiencyTab();
    BuildBlastTab();
    AddPages();
    PageControl1->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(PageControl1);
    BuildButtons();
    auto* strip = new QHBoxLayout;
    strip->addStretch(53);
    strip->addWidget(Button1);
    strip->addStretch(45);
    strip->addWidget(Button2);
    strip->addStretch(49);
    layout->addLayout(strip);

    // Focus walks each sheet's edits in order, then its check box or radio group; the
    // buttons come after the page control.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit14);
    setTabOrder(Edit14, CheckBox2);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, RadioGroup2);
    setTabOrder(Edit7, Edit8);
    setTabOrder(Edit8, Edit9);
    setTabOrder(Edit9, RadioGroup1);
    setTabOrder(Edit12, CheckBox1);
    setTabOrder(CheckBox1, CheckBox3);
    setTabOrder(CheckBox3, Edit10);
    setTabOrder(Edit10, Button1);
    setTabOrder(Button1, Button2);

    FormCreate();
}

QLineEdit* TForm2::NewTextField(const char* name, QWidget* page) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* TForm2::NewNumberField(const char* name, QWidget* page) {
    QLineEdit* edit = NewTextField(name, page);
    edit->setFixedWidth(qRound(25 * scale_));
    return edit;
}

QToolButton* TForm2::NewBrowseButton(const char* name, QWidget* page) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setAutoRaise(true);
    // A browse button is reached with the mouse; the keyboard walks the fields only.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TForm2::BuildGeneralTab() {
    TabGeneral = new QWidget;
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    Edit1 = NewTextField("Edit1", TabGeneral);
    Edit2 = NewTextField("Edit2", TabGeneral);
    Edit14 = NewTextField("Edit14", TabGeneral);
    CheckBox2 = new QCheckBox(QStringLiteral("Add Hit Summary to Output"), TabGeneral);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    auto* grid = new QGridLayout(TabGeneral);
    grid->setContentsMargins(qRound(24 * scale_), 14, qRound(24 * scale_), 14);
    grid->setHorizontalSpacing(0);
    grid->setColumnMinimumWidth(0, qRound(193 * scale_));
    struct Row {
        const char* label;
        const char* caption;
        QLineEdit* edit;
        const char* button;
        void (TForm2::*click)();
    };
    const Row rows[] = {
        {"OutputFileLabel", "Passed Probe Output File", Edit1, "SpeedButton1",
         &TForm2::SpeedButton1Click},
        {"Label1", "Array Designer Output File", Edit2, "SpeedButton2", &TForm2::SpeedButton2Click},
        {"Label13", "Failed Gene Output File", Edit14, "SpeedButton3", &TForm2::SpeedButton3Click},
    };
    int line = 0;
    for (const Row& row : rows) {
        grid->addWidget(NewLabel(row.label, QString::fromLatin1(row.caption), TabGeneral), line++,
                        0, 1, 2);
        grid->addWidget(row.edit, line, 0);
        QToolButton* browse = NewBrowseButton(row.button, TabGeneral);
        connect(browse, &QToolButton::clicked, this, row.click);
        grid->addWidget(browse, line++, 1);
        grid->setRowMinimumHeight(line++, 16);
    }
    grid->addWidget(CheckBox2, line++, 0, 1, 2);
    grid->setRowStretch(line, 1);
}

void TForm2::BuildSpecificityTab() {
    TabSpecificity = new QWidget;
    TabSpecificity->setObjectName(QStringLiteral("TabSpecificity"));
    Edit3 = NewNumberField("Edit3", TabSpecificity);
    Edit4 = NewNumberField("Edit4", TabSpecificity);
    Edit5 = NewNumberField("Edit5", TabSpecificity);
    Edit6 = NewNumberField("Edit6", TabSpecificity);
    RadioGroup2 = new RadioGroup(QStringLiteral("Strand Value"), StrandItems(), TabSpecificity);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));

    auto* grid = new QGridLayout(TabSpecificity);
    grid->setContentsMargins(qRound(24 * scale_), 12, qRound(24 * scale_), 12);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, qRound(175 * scale_));
    grid->addWidget(NewLabel("Label2", QStringLiteral("Percent Matches Allowed (5'-end)"),
                             TabSpecificity), 0, 0);
    grid->addWidget(Edit3, 0, 1);
    QLabel* label5 = NewLabel(
        "Label5",
        QStringLiteral("Percent Position on Probe of Region Separation (defined from 3'-end)"),
        TabSpecificity);
    label5->setWordWrap(true);
    grid->addWidget(label5, 1, 0);
    grid->addWidget(Edit4, 1, 1);
    grid->addWidget(NewLabel("Label8", QStringLiteral("Percent Matches Allowed 3' Region"),
                             TabSpecificity), 2, 0);
    grid->addWidget(Edit5, 2, 1);
    grid->addWidget(NewLabel("Label9", QStringLiteral("Percent Longest Contiguous Match"),
                             TabSpecificity), 3, 0);
    grid->addWidget(Edit6, 3, 1);
    grid->addWidget(RadioGroup2, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
}

void TForm2::BuildEfficiencyTab() {
    TabEfficiency = new QWidget;
    TabEfficiency->setObjectName(QStringLiteral("TabEfficiency"));
    Edit7 = NewNumberField("Edit7", TabEfficiency);
    Edit8 = NewNumberField("Edit8", TabEfficiency);
    Edit9 = NewNumberField("Edit9", TabEfficiency);
    RadioGroup1 = new RadioGroup(QStringLiteral("Strand Value"), StrandItems(), TabEfficiency);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));

    auto* grid = new QGridLayout(TabEfficiency);
    grid->setContentsMargins(qRound(24 * scale_), 12, qRound(24 * scale_), 12);
    grid->setVerticalSpacing(18);
    grid->setColumnMinimumWidth(0, qRound(166 * scale_));
    grid->addWidget(NewLabel("Label3", QStringLiteral("Percent Total Mismatches Allowed"),
                             TabEfficiency), 0, 0);
    grid->addWidget(Edit7, 0, 1);
    QLabel* label4 = NewLabel(
        "Label4", QStringLiteral("Percent Position on Probe of the Last Allowed Mismatch (3' end)"),
        TabEfficiency);
    label4->setWordWrap(true);
    grid->addWidget(label4, 1, 0);
    grid->addWidget(Edit8, 1, 1);
    QLabel* label6 =
        NewLabel("Label6", QStringLiteral("Percent Mismatches Allowed in this Region"), TabEfficiency);
    label6->setWordWrap(true);
    grid->addWidget(label6, 2, 0);
    grid->addWidget(Edit9, 2, 1);
    grid->addWidget(RadioGroup1, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
}

void TForm2::BuildBlastTab() {
    TabBlast = new QWidget;
    TabBlast->setObjectName(QStringLiteral("TabBlast"));
    Edit10 = NewTextField("Edit10", TabBlast);
    Edit12 = NewTextField("Edit12", TabBlast);
    CheckBox1 = new QCheckBox(QStringLiteral("Find All Possible Probes"), TabBlast);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox3 = new QCheckBox(QStringLiteral("Dual Processor"), TabBlast);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    QToolButton* browse = NewBrowseButton("SpeedButton4", TabBlast);
    connect(browse, &QToolButton::clicked, this, &TForm2::SpeedButton4Click);

    auto* grid = new QGridLayout(TabBlast);
    grid->setContentsMargins(qRound(16 * scale_), 12, qRound(16 * scale_), 12);
    grid->setVerticalSpacing(18);
    grid->setRowStretch(0, 1);  // the fields sit in the lower half of the sheet
    grid->addWidget(NewLabel("Label7", QStringLiteral("Blast Location"), TabBlast), 1, 0);
    auto* location = new QHBoxLayout;
    location->setSpacing(0);
    location->addWidget(Edit10);
    location->addWidget(browse);
    grid->addLayout(location, 1, 1);
    grid->addWidget(NewLabel("Label11", QStringLiteral("Blast Database"), TabBlast), 2, 0);
    grid->addWidget(Edit12, 2, 1);
    grid->addWidget(CheckBox1, 3, 0);
    grid->addWidget(CheckBox3, 3, 1);
    grid->setColumnMinimumWidth(1, qRound(121 * scale_));
}

void TForm2::AddPages() {
    struct Page {
        QWidget* page;
        const char* caption;
        const char* hint;
    };
    const Page pages[] = {{TabGeneral, "General", "General"},
                          {TabSpecificity, "Specificity", "Accuracy"},
                          {TabEfficiency, "Efficiency", "Consistency"},
                          {TabBlast, "BLAST", "Network"}};
    for (const Page& page : pages) {
        const int index = PageControl1->addTab(page.page, QString::fromLatin1(page.caption));
        // The sheet's own tool tip is what its controls show too: they have none of their
        // own, and Qt hands an unanswered tool tip request to the parent.
        page.page->setToolTip(QString::fromLatin1(page.hint));
        PageControl1->setTabToolTip(index, QString::fromLatin1(page.hint));
    }
}

void TForm2::BuildButtons() {
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter in a field must not confirm the dialog: neither button is ever the default.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::FormCreate() {
    Edit1->setText(Latin1(settings_.OutputFilename));
    Edit2->setText(Latin1(settings_.InputFilename));
    Edit14->setText(Latin1(settings_.FailedFilename));
    CheckBox2->setChecked(settings_.Summary);

    Edit3->setText(QString::number(settings_.FiveEndMatches));
    Edit4->setText(QString::number(settings_.SpecProbePos));
    Edit5->setText(QString::number(settings_.ThreeEndMatches));
    Edit6->setText(QString::number(settings_.LongestContigMatch));
    RadioGroup2->SetItemIndex(settings_.SpecStrand);

    Edit7->setText(QString::number(settings_.TotalMismatches));
    Edit8->setText(QString::number(settings_.EffProbePos));
    Edit9->setText(QString::number(settings_.ProbePosMismatches));
    RadioGroup1->SetItemIndex(settings_.EffStrand);

    Edit10->setText(Latin1(settings_.BlastLocation));
    Edit12->setText(Latin1(settings_.BlastDataLib));
    CheckBox1->setChecked(settings_.GetAllProbes);
    CheckBox3->setChecked(settings_.DualProcessor);
}

bool TForm2::CheckNumberFields() {
    const NumberField fields[] = {
        {Edit3, &RunSettings::FiveEndMatches, nullptr},
        {Edit4, &RunSettings::SpecProbePos, "Specificity"},
        {Edit5, &RunSettings::ThreeEndMatches, nullptr},
        {Edit6, &RunSettings::LongestContigMatch, nullptr},
        {Edit7, &RunSettings::TotalMismatches, nullptr},
        {Edit8, &RunSettings::EffProbePos, "Efficiency"},
        {Edit9, &RunSettings::ProbePosMismatches, nullptr},
    };
    for (const NumberField& field : fields) {
        const std::string text = Bytes(field.edit->text());
        int32_t value = 0;
        if (!ParseField(field.edit->text(), value)) {
            Refuse(field.edit, "'" + text + "' is not a valid integer value");
            return false;
        }
        // The rules divide by the length of the probe left before this position; at 100 or
        // more nothing is left.
        if (field.probePosTab && value >= 100) {
            Refuse(field.edit, "'" + text + "' is not a valid \"Probe Pos\" on the " +
                                   field.probePosTab + " tab: it must be less than 100");
            return false;
        }
    }
    return true;
}

void TForm2::Refuse(QLineEdit* field, const std::string& message) {
    PageControl1->setCurrentWidget(field->parentWidget());
    ShowErrorBox(this, message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void TForm2::Button1Click() {
    // Nothing is assigned until every number is known to be good, so the settings never hold
    // half of what the user typed.
    if (!CheckNumberFields()) return;

    settings_.OutputFilename = Bytes(Edit1->text());
    settings_.InputFilename = Bytes(Edit2->text());
    settings_.FailedFilename = Bytes(Edit14->text());

    const auto number = [](QLineEdit* edit) {
        int32_t value = 0;
        ParseField(edit->text(), value);
        return value;
    };
    settings_.FiveEndMatches = number(Edit3);
    settings_.SpecProbePos = number(Edit4);
    settings_.ThreeEndMatches = number(Edit5);
    settings_.LongestContigMatch = number(Edit6);
    settings_.SpecStrand = RadioGroup2->ItemIndex();

    settings_.TotalMismatches = number(Edit7);
    settings_.EffProbePos = number(Edit8);
    settings_.ProbePosMismatches = number(Edit9);
    settings_.EffStrand = RadioGroup1->ItemIndex();

    settings_.BlastLocation = Bytes(Edit10->text());
    settings_.BlastDataLib = Bytes(Edit12->text());
    settings_.GetAllProbes = CheckBox1->isChecked();
    settings_.DualProcessor = CheckBox3->isChecked();
    settings_.Summary = CheckBox2->isChecked();

    // A store that cannot be written is reported; the settings in memory already hold the
    // new values, so the dialog still closes.
    RunCommand(this, [this] { pembrask::SaveSettings(settings_, store_); });
    accept();
}

void TForm2::Browse(QLineEdit* field, QFileDialog::AcceptMode mode, const QString& dialogName) {
    QFileDialog dialog(this);
    dialog.setObjectName(dialogName);
    dialog.setAcceptMode(mode);
    // No existence check and no overwrite prompt: the field names a file, and whether it
    // exists is found out when a run opens or creates it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QStringLiteral("."));
    dialog.selectFile(field->text());
    if (!runFileDialog_(dialog)) return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) field->setText(chosen.first());
}

void TForm2::SpeedButton1Click() {
    Browse(Edit1, QFileDialog::AcceptSave, QStringLiteral("SaveDialog1"));
}

void TForm2::SpeedButton2Click() {
    Browse(Edit2, QFileDialog::AcceptOpen, QStringLiteral("OpenDialog1"));
}

void TForm2::SpeedButton3Click() {
    Browse(Edit14, QFileDialog::AcceptSave, QStringLiteral("SaveDialog1"));
}

void TForm2::SpeedButton4Click() {
    Browse(Edit10, QFileDialog::AcceptOpen, QStringLiteral("OpenDialog1"));
}
