#include "app/Parameter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ErrorBox.h"
#include "app/ParameterRadioGroup.h"

using pembrask::RunSettings;

namespace {

// The text settings are paths and scheduler words: held as the file system spells them
// (UTF-8 here), so that a folder named "Données" is found again.
QString PathText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string PathBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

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
    std::string bytes = PathBytes(text);
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    return pembrask::ParseInt32(bytes.substr(first), value);
}

// Opens the file dialog in the folder of the field's file, taken against the current
// directory, with the file's name proposed, so that confirming at once gives back the same
// file. A folder that does not exist yet (the outputs before a first run) opens at its nearest
// existing parent, with the rest of the path as the name.
void ProposeFile(QFileDialog& dialog, const QString& fieldText) {
    if (fieldText.isEmpty()) {
        dialog.setDirectory(QDir::currentPath());
        return;
    }
    const QFileInfo file(QDir::cleanPath(QDir::current().absoluteFilePath(fieldText)));
    QString folder = file.path();
    QString name = file.fileName();
    while (!QFileInfo(folder).isDir()) {
        const QFileInfo missing(folder);
        name = missing.fileName() + QLatin1Char('/') + name;
        folder = missing.path();
    }
    dialog.setDirectory(folder);
    dialog.selectFile(name);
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

    // The page control fills the dialog above a strip that holds the two buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1);
    BuildButtons();
    auto* strip = new QHBoxLayout;
    const int stripMargin = qRound(8 * fontMetrics().height() / 13.0);
    strip->setContentsMargins(0, stripMargin, 0, stripMargin);
    strip->addStretch(53);
    strip->addWidget(Button1);
    strip->addStretch(45);
    strip->addWidget(Button2);
    strip->addStretch(49);
    layout->addLayout(strip);

    // Focus walks each sheet's edits in order, then its check box or radio group (on BLAST,
    // the design's order and then the fields below it, top to bottom); the buttons come after
    // the page control.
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
    setTabOrder(Edit10, Edit15);
    setTabOrder(Edit15, Edit16);
    setTabOrder(Edit16, ComboBox1);
    setTabOrder(ComboBox1, Edit17);
    setTabOrder(Edit17, Button1);
    setTabOrder(Button1, Button2);

    // The design's frame is 297 by 321 at its 8-point font (13 pixels a line). The dialog
    // grows with the font and with what its sheets hold, and keeps that upright shape: what
    // the fields need sets the width, the design's proportion then the height.
    const QSize needed = sizeHint();
    const int width = qMax(needed.width(), qRound(297 * scale_));
    const int height =
        std::max({needed.height(), 321 * fontMetrics().height() / 13, (width * 321 + 296) / 297});
    setFixedSize(width, height);

    FormCreate();
}

QLineEdit* TForm2::NewTextField(const char* name, QWidget* page) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* TForm2::NewNumberField(const char* name, QWidget* page, int32_t widest) {
    QLineEdit* edit = NewTextField(name, page);
    // The frame and the text margins take about 12 pixels besides the digits.
    const int digits = edit->fontMetrics().horizontalAdvance(QString::number(widest)) + 12;
    edit->setFixedWidth(qMax(qRound(25 * scale_), widest > 0 ? digits : 0));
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
    grid->addWidget(
        NewLabel("Label2", QStringLiteral("Percent Matches Allowed (5'-end)"), TabSpecificity), 0,
        0);
    grid->addWidget(Edit3, 0, 1);
    QLabel* label5 = NewLabel(
        "Label5",
        QStringLiteral("Percent Position on Probe of Region Separation (defined from 3'-end)"),
        TabSpecificity);
    label5->setWordWrap(true);
    grid->addWidget(label5, 1, 0);
    grid->addWidget(Edit4, 1, 1);
    grid->addWidget(
        NewLabel("Label8", QStringLiteral("Percent Matches Allowed 3' Region"), TabSpecificity), 2,
        0);
    grid->addWidget(Edit5, 2, 1);
    grid->addWidget(
        NewLabel("Label9", QStringLiteral("Percent Longest Contiguous Match"), TabSpecificity), 3,
        0);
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
    grid->setContentsMargins(qRound(16 * scale_), 12, qRound(16 * scale_), 12);
    grid->setVerticalSpacing(18);
    grid->setColumnMinimumWidth(0, qRound(166 * scale_));
    grid->addWidget(
        NewLabel("Label3", QStringLiteral("Percent Total Mismatches Allowed"), TabEfficiency), 0,
        0);
    grid->addWidget(Edit7, 0, 1);
    QLabel* label4 = NewLabel(
        "Label4", QStringLiteral("Percent Position on Probe of the Last Allowed Mismatch (3' end)"),
        TabEfficiency);
    label4->setWordWrap(true);
    grid->addWidget(label4, 1, 0);
    grid->addWidget(Edit8, 1, 1);
    // One line, however narrow the design drew it: the column widens to hold it.
    grid->addWidget(NewLabel("Label6", QStringLiteral("Percent Mismatches Allowed in this Region"),
                             TabEfficiency),
                    2, 0);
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

    Edit15 = NewNumberField("Edit15", TabBlast, 100000);
    Edit16 = NewNumberField("Edit16", TabBlast, 100000);  // as wide as the one above
    ComboBox1 = new QComboBox(TabBlast);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QStringLiteral("This machine"), QString());
    ComboBox1->addItem(QStringLiteral("SLURM"), QStringLiteral("slurm"));
    Edit17 = NewTextField("Edit17", TabBlast);

    // Columns: caption, field, browse button. A field without a button spans both, so that
    // every field ends where Edit10's button does.
    auto* grid = new QGridLayout(TabBlast);
    grid->setContentsMargins(qRound(16 * scale_), 12, qRound(16 * scale_), 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(1, qRound(121 * scale_));
    grid->setRowStretch(0, 1);  // the design's fields sit low on the sheet
    const auto caption = [&](const char* name, const char* text, int row) {
        QLabel* label = NewLabel(name, QString::fromLatin1(text), TabBlast);
        label->setContentsMargins(0, 0, qRound(8 * scale_), 0);
        grid->addWidget(label, row, 0);
        return label;
    };
    caption("Label7", "Blast Location", 1);
    grid->addWidget(Edit10, 1, 1);
    grid->addWidget(browse, 1, 2);
    caption("Label11", "Blast Database", 2);
    grid->addWidget(Edit12, 2, 1, 1, 2);
    // The check boxes keep to their own spacing, not to the columns of the fields.
    auto* switches = new QHBoxLayout;
    switches->setSpacing(qRound(12 * scale_));
    switches->addWidget(CheckBox1);
    switches->addWidget(CheckBox3);
    switches->addStretch(1);
    grid->addLayout(switches, 3, 0, 1, 3);
    grid->setRowMinimumHeight(4, 6);
    caption("Label14", "Probes per Search", 5);
    grid->addWidget(Edit15, 5, 1, Qt::AlignLeft);
    caption("Label15", "Concurrent Searches", 6);
    grid->addWidget(Edit16, 6, 1, Qt::AlignLeft);
    caption("Label16", "Cluster", 7);
    grid->addWidget(ComboBox1, 7, 1, 1, 2);
    Label17 = caption("Label17", "Cluster Options", 8);
    grid->addWidget(Edit17, 8, 1, 1, 2);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm2::ComboBox1Change);
}

void TForm2::ComboBox1Change() {
    // The options go to the scheduler only; on this machine they wait, kept, until it is
    // chosen again.
    const bool scheduler = !ComboBox1->currentData().toString().isEmpty();
    Label17->setEnabled(scheduler);
    Edit17->setEnabled(scheduler);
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
    Edit1->setText(PathText(settings_.OutputFilename));
    Edit2->setText(PathText(settings_.InputFilename));
    Edit14->setText(PathText(settings_.FailedFilename));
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

    Edit10->setText(PathText(settings_.BlastLocation));
    Edit12->setText(PathText(settings_.BlastDataLib));
    CheckBox1->setChecked(settings_.GetAllProbes);
    CheckBox3->setChecked(settings_.DualProcessor);
    Edit15->setText(QString::number(settings_.ProbesPerSearch));
    Edit16->setText(QString::number(settings_.ConcurrentSearches));
    // The store takes no cluster it does not know, so one of the items always matches.
    ComboBox1->setCurrentIndex(qMax(0, ComboBox1->findData(PathText(settings_.Cluster))));
    Edit17->setText(PathText(settings_.ClusterOptions));
    ComboBox1Change();
}

std::vector<TForm2::NumberField> TForm2::NumberFields() const {
    return {
        {Edit3, "Specificity/5' End Matches", false},
        {Edit4, "Specificity/Probe Pos", true},
        {Edit5, "Specificity/3' End Matches", false},
        {Edit6, "Specificity/Longest Contig Match", false},
        {Edit7, "Efficiency/Total Mismatches", false},
        {Edit8, "Efficiency/Probe Pos", true},
        {Edit9, "Efficiency/Probe Pos Mismatches", false},
        {Edit15, "BLAST/Probes per Search", false},
        {Edit16, "BLAST/Concurrent Searches", false},
    };
}

bool TForm2::CheckNumberFields() {
    for (const NumberField& field : NumberFields()) {
        const pembrask::SettingInfo& info = *pembrask::FindSetting(field.key);
        const std::string text = PathBytes(field.edit->text());
        int32_t value = 0;
        if (!ParseField(field.edit->text(), value)) {
            Refuse(field.edit, "'" + text + "' is not a valid integer value");
            return false;
        }
        std::string rule;
        if (!pembrask::IsAllowed(info, value)) {
            rule = "it must be " + pembrask::AllowedValues(info);
        } else if (field.belowHundred && value >= 100) {
            // The rules divide by the length of the probe left before this position; at 100
            // or more nothing is left.
            rule = "it must be less than 100";
        }
        if (!rule.empty()) {
            const int page = PageControl1->indexOf(field.edit->parentWidget());
            Refuse(field.edit, "'" + text + "' is not a valid \"" + info.name + "\" on the " +
                                   PathBytes(PageControl1->tabText(page)) + " tab: " + rule);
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

    settings_.OutputFilename = PathBytes(Edit1->text());
    settings_.InputFilename = PathBytes(Edit2->text());
    settings_.FailedFilename = PathBytes(Edit14->text());
    for (const NumberField& field : NumberFields()) {
        ParseField(field.edit->text(), settings_.*pembrask::FindSetting(field.key)->integer);
    }
    settings_.SpecStrand = RadioGroup2->ItemIndex();
    settings_.EffStrand = RadioGroup1->ItemIndex();
    settings_.BlastLocation = PathBytes(Edit10->text());
    settings_.BlastDataLib = PathBytes(Edit12->text());
    settings_.GetAllProbes = CheckBox1->isChecked();
    settings_.DualProcessor = CheckBox3->isChecked();
    settings_.Summary = CheckBox2->isChecked();
    settings_.Cluster = PathBytes(ComboBox1->currentData().toString());
    settings_.ClusterOptions = PathBytes(Edit17->text());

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
    ProposeFile(dialog, field->text());
    if (!runFileDialog_(dialog)) return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    field->setText(QDir::cleanPath(QDir::current().absoluteFilePath(chosen.first())));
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
