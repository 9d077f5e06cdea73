#include "app/ParametersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ErrorBox.h"
#include "app/RadioGroup.h"
#include "app/WidgetNames.h"
#include "base/Int32.h"
#include "settings/SettingsStore.h"

using pembrask::RunSettings;

namespace {

// A database is named without its file endings: "db/N315.nin", "db/N315.nsq" and the volume
// "db/big.00.nin" name "db/N315" and "db/big"; an alias "db/all.nal" names "db/all".
QString DatabaseNameOf(const QString& file) {
    static const QRegularExpression ending(
        QStringLiteral("(\\.[0-9]{2,})?\\.n(al|in|sq|hr|hd|hi|nd|ni|og|os|ot|tf|to|db|js)$"));
    QString name = file;
    name.remove(ending);
    return name;
}

// The text settings are paths and scheduler words: held as the file system spells them
// (UTF-8 here), so that a folder named "Données" is found again.
QString PathText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string PathBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// What the strand choices mean for a probe's orientation.
constexpr const char* kOrientation =
    "The rules expect each probe written as its gene reads (the sense strand, as a gene database "
    "made by 'pembrask-cli makedb' holds its genes): its own target then aligns Plus / Plus. A "
    "probe written the other way round (antisense) aligns Plus / Minus: with \"Plus / Plus "
    "(Only)\" that alignment is not judged, and the results name such a probe as binding the "
    "opposite strand of its gene.";

const QStringList& StrandItems() {
    static const QStringList items = {QStringLiteral("All"), QStringLiteral("Plus / Plus (Only)"),
                                      QStringLiteral("Minus / Minus (Only)")};
    return items;
}

// The dialog's caption of a setting, from the settings table ("Blast Database").
using RS = pembrask::RunSettings;

// The dialog's caption of a setting, named by its field.
template <typename Field>
QString CaptionOf(Field RS::*field) {
    return QString::fromLatin1(pembrask::SettingOf(field).caption);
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

ParametersDialog::ParametersDialog(RunSettings& settings, QSettings& store, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      store_(store),
      runFileDialog_([](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    setObjectName(QString::fromLatin1(widget_names::kParametersDialog));
    setWindowTitle(QStringLiteral("Parameters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    // The sizes below are pixels at a font whose average character is 5 pixels wide; they
    // follow the font actually in use.
    scale_ = qMax<qreal>(1.0, fontMetrics().averageCharWidth() / 5.0);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(widget_names::kPages));
    pages_->setTabPosition(QTabWidget::West);
    // The sheet grows until every tab shows, rather than hiding tabs behind scroll arrows.
    pages_->setUsesScrollButtons(false);
    BuildGeneralTab();
    BuildSpecificityTab();
    BuildSensitivityTab();
    BuildBlastTab();
    AddPages();
    pages_->setCurrentIndex(0);

    // The page control fills the dialog above a strip that holds the two buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(pages_);
    BuildButtons();
    auto* strip = new QHBoxLayout;
    const int stripMargin = qRound(8 * fontMetrics().height() / 13.0);
    strip->setContentsMargins(0, stripMargin, 0, stripMargin);
    strip->addStretch(53);
    strip->addWidget(okButton_);
    strip->addStretch(45);
    strip->addWidget(cancelButton_);
    strip->addStretch(49);
    layout->addLayout(strip);

    // Focus walks each sheet's edits in order, then its check box or radio group (on BLAST,
    // the four fields of the original dialog and then the fields below them, top to bottom);
    // the buttons come after
    // the page control.
    setTabOrder(outputFileEdit_, probeTableEdit_);
    setTabOrder(probeTableEdit_, failedFileEdit_);
    setTabOrder(failedFileEdit_, hitSummaryCheck_);
    setTabOrder(fiveEndMatchesEdit_, specificityProbePosEdit_);
    setTabOrder(specificityProbePosEdit_, threeEndMatchesEdit_);
    setTabOrder(threeEndMatchesEdit_, longestContigEdit_);
    setTabOrder(longestContigEdit_, specificityStrand_);
    setTabOrder(totalMismatchesEdit_, sensitivityProbePosEdit_);
    setTabOrder(sensitivityProbePosEdit_, probePosMismatchesEdit_);
    setTabOrder(probePosMismatchesEdit_, sensitivityStrand_);
    setTabOrder(databaseEdit_, allProbesCheck_);
    setTabOrder(allProbesCheck_, dualProcessorCheck_);
    setTabOrder(dualProcessorCheck_, firstHitGeneCheck_);
    setTabOrder(firstHitGeneCheck_, blastLocationEdit_);
    setTabOrder(blastLocationEdit_, probesPerSearchEdit_);
    setTabOrder(probesPerSearchEdit_, concurrentSearchesEdit_);
    setTabOrder(concurrentSearchesEdit_, clusterCombo_);
    setTabOrder(clusterCombo_, clusterOptionsEdit_);
    setTabOrder(clusterOptionsEdit_, okButton_);
    setTabOrder(okButton_, cancelButton_);

    // The dialog is 297 by 321 pixels at an 8-point font (13 pixels a line), the size users
    // know it at. It grows with the font and with what its sheets hold, and keeps that
    // upright shape: what the fields need sets the width, the proportion then the height.
    const QSize needed = sizeHint();
    const int width = qMax(needed.width(), qRound(297 * scale_));
    const int height =
        std::max({needed.height(), 321 * fontMetrics().height() / 13, (width * 321 + 296) / 297});
    setFixedSize(width, height);

    FillFields();
}

QLineEdit* ParametersDialog::NewTextField(const char* name, QWidget* page) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* ParametersDialog::NewNumberField(const char* name, QWidget* page, int32_t widest) {
    QLineEdit* edit = NewTextField(name, page);
    // The frame and the text margins take about 12 pixels besides the digits.
    const int digits = edit->fontMetrics().horizontalAdvance(QString::number(widest)) + 12;
    edit->setFixedWidth(qMax(qRound(25 * scale_), widest > 0 ? digits : 0));
    return edit;
}

QToolButton* ParametersDialog::NewBrowseButton(const char* name, QWidget* page) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setAutoRaise(true);
    // A browse button is reached with the mouse; the keyboard walks the fields only.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ParametersDialog::BuildGeneralTab() {
    generalPage_ = new QWidget;
    generalPage_->setObjectName(QString::fromLatin1(widget_names::kGeneralPage));
    outputFileEdit_ = NewTextField(widget_names::kOutputFileEdit, generalPage_);
    probeTableEdit_ = NewTextField(widget_names::kProbeTableEdit, generalPage_);
    failedFileEdit_ = NewTextField(widget_names::kFailedFileEdit, generalPage_);
    hitSummaryCheck_ = new QCheckBox(CaptionOf(&RS::Summary), generalPage_);
    hitSummaryCheck_->setObjectName(QString::fromLatin1(widget_names::kHitSummaryCheck));

    auto* grid = new QGridLayout(generalPage_);
    grid->setContentsMargins(qRound(24 * scale_), 14, qRound(24 * scale_), 14);
    grid->setHorizontalSpacing(0);
    grid->setColumnMinimumWidth(0, qRound(193 * scale_));
    struct Row {
        const char* label;
        std::string RS::*setting;
        QLineEdit* edit;
        const char* button;
        void (ParametersDialog::*click)();
    };
    const Row rows[] = {
        {widget_names::kOutputFileLabel, &RS::OutputFilename, outputFileEdit_,
         widget_names::kOutputFileBrowse, &ParametersDialog::BrowseOutputFile},
        {widget_names::kProbeTableLabel, &RS::InputFilename, probeTableEdit_,
         widget_names::kProbeTableBrowse, &ParametersDialog::BrowseProbeTable},
        {widget_names::kFailedFileLabel, &RS::FailedFilename, failedFileEdit_,
         widget_names::kFailedFileBrowse, &ParametersDialog::BrowseFailedFile},
    };
    int line = 0;
    for (const Row& row : rows) {
        grid->addWidget(NewLabel(row.label, CaptionOf(row.setting), generalPage_), line++, 0, 1, 2);
        grid->addWidget(row.edit, line, 0);
        QToolButton* browse = NewBrowseButton(row.button, generalPage_);
        connect(browse, &QToolButton::clicked, this, row.click);
        grid->addWidget(browse, line++, 1);
        grid->setRowMinimumHeight(line++, 16);
    }
    grid->addWidget(hitSummaryCheck_, line++, 0, 1, 2);
    grid->setRowStretch(line, 1);
}

void ParametersDialog::BuildSpecificityTab() {
    specificityPage_ = new QWidget;
    specificityPage_->setObjectName(QString::fromLatin1(widget_names::kSpecificityPage));
    fiveEndMatchesEdit_ = NewNumberField(widget_names::kFiveEndMatchesEdit, specificityPage_);
    specificityProbePosEdit_ =
        NewNumberField(widget_names::kSpecificityProbePosEdit, specificityPage_);
    threeEndMatchesEdit_ = NewNumberField(widget_names::kThreeEndMatchesEdit, specificityPage_);
    longestContigEdit_ = NewNumberField(widget_names::kLongestContigEdit, specificityPage_);
    specificityStrand_ =
        new RadioGroup(QStringLiteral("Strand Value"), StrandItems(), specificityPage_);
    specificityStrand_->setObjectName(QString::fromLatin1(widget_names::kSpecificityStrand));
    specificityStrand_->setToolTip(QString::fromLatin1(kOrientation));

    auto* grid = new QGridLayout(specificityPage_);
    grid->setContentsMargins(qRound(24 * scale_), 12, qRound(24 * scale_), 12);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, qRound(175 * scale_));
    grid->addWidget(NewLabel(widget_names::kFiveEndMatchesLabel,
                             CaptionOf(&RS::FiveEndMatches), specificityPage_),
                    0, 0);
    grid->addWidget(fiveEndMatchesEdit_, 0, 1);
    QLabel* label5 = NewLabel(widget_names::kSpecificityProbePosLabel,
                              CaptionOf(&RS::SpecProbePos), specificityPage_);
    label5->setWordWrap(true);
    grid->addWidget(label5, 1, 0);
    grid->addWidget(specificityProbePosEdit_, 1, 1);
    grid->addWidget(NewLabel(widget_names::kThreeEndMatchesLabel,
                             CaptionOf(&RS::ThreeEndMatches), specificityPage_),
                    2, 0);
    grid->addWidget(threeEndMatchesEdit_, 2, 1);
    grid->addWidget(NewLabel(widget_names::kLongestContigLabel,
                             CaptionOf(&RS::LongestContigMatch), specificityPage_),
                    3, 0);
    grid->addWidget(longestContigEdit_, 3, 1);
    grid->addWidget(specificityStrand_, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
}

void ParametersDialog::BuildSensitivityTab() {
    sensitivityPage_ = new QWidget;
    sensitivityPage_->setObjectName(QString::fromLatin1(widget_names::kSensitivityPage));
    totalMismatchesEdit_ = NewNumberField(widget_names::kTotalMismatchesEdit, sensitivityPage_);
    sensitivityProbePosEdit_ =
        NewNumberField(widget_names::kSensitivityProbePosEdit, sensitivityPage_);
    probePosMismatchesEdit_ =
        NewNumberField(widget_names::kProbePosMismatchesEdit, sensitivityPage_);
    sensitivityStrand_ =
        new RadioGroup(QStringLiteral("Strand Value"), StrandItems(), sensitivityPage_);
    sensitivityStrand_->setObjectName(QString::fromLatin1(widget_names::kSensitivityStrand));

    auto* grid = new QGridLayout(sensitivityPage_);
    grid->setContentsMargins(qRound(16 * scale_), 12, qRound(16 * scale_), 12);
    grid->setVerticalSpacing(18);
    grid->setColumnMinimumWidth(0, qRound(166 * scale_));
    grid->addWidget(NewLabel(widget_names::kTotalMismatchesLabel,
                             CaptionOf(&RS::TotalMismatches), sensitivityPage_),
                    0, 0);
    grid->addWidget(totalMismatchesEdit_, 0, 1);
    QLabel* label4 = NewLabel(widget_names::kSensitivityProbePosLabel,
                              CaptionOf(&RS::EffProbePos), sensitivityPage_);
    label4->setWordWrap(true);
    grid->addWidget(label4, 1, 0);
    grid->addWidget(sensitivityProbePosEdit_, 1, 1);
    // One line, however narrow the column: the column widens to hold it.
    grid->addWidget(NewLabel(widget_names::kProbePosMismatchesLabel,
                             CaptionOf(&RS::ProbePosMismatches), sensitivityPage_),
                    2, 0);
    grid->addWidget(probePosMismatchesEdit_, 2, 1);
    grid->addWidget(sensitivityStrand_, 3, 0, 1, 2);
    // Which way round the rules expect a probe: the note the user needs before reading a
    // strand choice.
    sensitivityStrand_->setToolTip(QString::fromLatin1(kOrientation));
    QLabel* orientation = NewLabel(widget_names::kOrientationNote,
                                   QStringLiteral("Probes are expected written as their gene reads "
                                                  "(sense): the own target then aligns Plus / Plus."),
                                   sensitivityPage_);
    orientation->setWordWrap(true);
    orientation->setToolTip(QString::fromLatin1(kOrientation));
    grid->addWidget(orientation, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
}

void ParametersDialog::BuildBlastTab() {
    blastPage_ = new QWidget;
    blastPage_->setObjectName(QString::fromLatin1(widget_names::kBlastPage));
    blastLocationEdit_ = NewTextField(widget_names::kBlastLocationEdit, blastPage_);
    databaseEdit_ = NewTextField(widget_names::kDatabaseEdit, blastPage_);
    allProbesCheck_ = new QCheckBox(CaptionOf(&RS::GetAllProbes), blastPage_);
    allProbesCheck_->setObjectName(QString::fromLatin1(widget_names::kAllProbesCheck));
    dualProcessorCheck_ = new QCheckBox(CaptionOf(&RS::DualProcessor), blastPage_);
    dualProcessorCheck_->setObjectName(QString::fromLatin1(widget_names::kDualProcessorCheck));
    firstHitGeneCheck_ = new QCheckBox(CaptionOf(&RS::FirstHitMustBeGene), blastPage_);
    firstHitGeneCheck_->setObjectName(QString::fromLatin1(widget_names::kFirstHitGeneCheck));
    firstHitGeneCheck_->setToolTip(QStringLiteral(
        "Fails a probe whose own target, the alignment the sensitivity rule judges, is on another "
        "gene than the one the probe table names for it (\"Failed Sensitivity: Target\"). Told "
        "for the genes the database's titles name; against a whole genome, which names none, "
        "the rules alone decide. Switched off, a probe under the wrong gene can pass."));
    QToolButton* browse = NewBrowseButton(widget_names::kBlastLocationBrowse, blastPage_);
    connect(browse, &QToolButton::clicked, this, &ParametersDialog::BrowseBlastLocation);

    probesPerSearchEdit_ = NewNumberField(widget_names::kProbesPerSearchEdit, blastPage_, 100000);
    concurrentSearchesEdit_ = NewNumberField(widget_names::kConcurrentSearchesEdit, blastPage_,
                                             100000);  // as wide as the one above
    clusterCombo_ = new QComboBox(blastPage_);
    clusterCombo_->setObjectName(QString::fromLatin1(widget_names::kClusterCombo));
    clusterCombo_->addItem(QStringLiteral("This machine"), QString());
    clusterCombo_->addItem(QStringLiteral("SLURM"), QStringLiteral("slurm"));
    clusterOptionsEdit_ = NewTextField(widget_names::kClusterOptionsEdit, blastPage_);

    // Columns: caption, field, browse button. A field without a button spans both, so that
    // every field ends where blastLocationEdit_'s button does.
    auto* grid = new QGridLayout(blastPage_);
    grid->setContentsMargins(qRound(16 * scale_), 12, qRound(16 * scale_), 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(1, qRound(121 * scale_));
    grid->setRowStretch(0, 1);  // the first four fields sit low on the sheet, as they always have
    const auto caption = [&](const char* name, auto setting, int row) {
        QLabel* label = NewLabel(name, CaptionOf(setting), blastPage_);
        label->setContentsMargins(0, 0, qRound(8 * scale_), 0);
        grid->addWidget(label, row, 0);
        return label;
    };
    caption(widget_names::kBlastLocationLabel, &RS::BlastLocation, 1);
    grid->addWidget(blastLocationEdit_, 1, 1);
    grid->addWidget(browse, 1, 2);
    caption(widget_names::kDatabaseLabel, &RS::BlastDataLib, 2);
    grid->addWidget(databaseEdit_, 2, 1);
    QToolButton* browseDatabase = NewBrowseButton(widget_names::kDatabaseBrowse, blastPage_);
    connect(browseDatabase, &QToolButton::clicked, this, &ParametersDialog::BrowseDatabase);
    grid->addWidget(browseDatabase, 2, 2);
    // The check boxes keep to their own spacing, not to the columns of the fields.
    auto* switches = new QHBoxLayout;
    switches->setSpacing(qRound(12 * scale_));
    switches->addWidget(allProbesCheck_);
    switches->addWidget(dualProcessorCheck_);
    switches->addStretch(1);
    grid->addLayout(switches, 3, 0, 1, 3);
    grid->addWidget(firstHitGeneCheck_, 4, 0, 1, 3);
    QLabel* perSearch = caption(widget_names::kProbesPerSearchLabel, &RS::ProbesPerSearch, 5);
    grid->addWidget(probesPerSearchEdit_, 5, 1, Qt::AlignLeft);
    const QString perSearchHint = QStringLiteral(
        "How many probes one BLAST search carries. Above 1, every probe whose search is "
        "certain is searched ahead, and each gene's probes are judged in their order.\n"
        "1 searches and shows each probe on its own, in passes: the same verdicts, far slower.");
    perSearch->setToolTip(perSearchHint);
    probesPerSearchEdit_->setToolTip(perSearchHint);
    caption(widget_names::kConcurrentSearchesLabel, &RS::ConcurrentSearches, 6);
    grid->addWidget(concurrentSearchesEdit_, 6, 1, Qt::AlignLeft);
    caption(widget_names::kClusterLabel, &RS::Cluster, 7);
    grid->addWidget(clusterCombo_, 7, 1, 1, 2);
    clusterOptionsLabel_ = caption(widget_names::kClusterOptionsLabel, &RS::ClusterOptions, 8);
    grid->addWidget(clusterOptionsEdit_, 8, 1, 1, 2);
    connect(clusterCombo_, &QComboBox::currentIndexChanged, this,
            &ParametersDialog::ClusterChanged);
}

void ParametersDialog::ClusterChanged() {
    // The options go to the scheduler only; on this machine they wait, kept, until it is
    // chosen again.
    const bool scheduler = !clusterCombo_->currentData().toString().isEmpty();
    clusterOptionsLabel_->setEnabled(scheduler);
    clusterOptionsEdit_->setEnabled(scheduler);
}

void ParametersDialog::AddPages() {
    struct Page {
        QWidget* page;
        const char* caption;
        const char* hint;
    };
    const Page pages[] = {{generalPage_, "General", "General"},
                          {specificityPage_, "Specificity", "Accuracy"},
                          {sensitivityPage_, "Efficiency", "Consistency"},
                          {blastPage_, "BLAST", "Network"}};
    for (const Page& page : pages) {
        const int index = pages_->addTab(page.page, QString::fromLatin1(page.caption));
        // The sheet's own tool tip is what its controls show too: they have none of their
        // own, and Qt hands an unanswered tool tip request to the parent.
        page.page->setToolTip(QString::fromLatin1(page.hint));
        pages_->setTabToolTip(index, QString::fromLatin1(page.hint));
    }
}

void ParametersDialog::BuildButtons() {
    okButton_ = new QPushButton(QStringLiteral("Ok"), this);
    okButton_->setObjectName(QString::fromLatin1(widget_names::kOkButton));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QString::fromLatin1(widget_names::kCancelButton));
    // Enter in a field must not confirm the dialog: neither button is ever the default.
    for (QPushButton* button : {okButton_, cancelButton_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(okButton_, &QPushButton::clicked, this, &ParametersDialog::AcceptEdits);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void ParametersDialog::FillFields() {
    outputFileEdit_->setText(PathText(settings_.OutputFilename));
    probeTableEdit_->setText(PathText(settings_.InputFilename));
    failedFileEdit_->setText(PathText(settings_.FailedFilename));
    hitSummaryCheck_->setChecked(settings_.Summary);

    fiveEndMatchesEdit_->setText(QString::number(settings_.FiveEndMatches));
    specificityProbePosEdit_->setText(QString::number(settings_.SpecProbePos));
    threeEndMatchesEdit_->setText(QString::number(settings_.ThreeEndMatches));
    longestContigEdit_->setText(QString::number(settings_.LongestContigMatch));
    specificityStrand_->SetItemIndex(settings_.SpecStrand);

    totalMismatchesEdit_->setText(QString::number(settings_.TotalMismatches));
    sensitivityProbePosEdit_->setText(QString::number(settings_.EffProbePos));
    probePosMismatchesEdit_->setText(QString::number(settings_.ProbePosMismatches));
    sensitivityStrand_->SetItemIndex(settings_.EffStrand);

    blastLocationEdit_->setText(PathText(settings_.BlastLocation));
    databaseEdit_->setText(PathText(settings_.BlastDataLib));
    allProbesCheck_->setChecked(settings_.GetAllProbes);
    dualProcessorCheck_->setChecked(settings_.DualProcessor);
    firstHitGeneCheck_->setChecked(settings_.FirstHitMustBeGene);
    probesPerSearchEdit_->setText(QString::number(settings_.ProbesPerSearch));
    concurrentSearchesEdit_->setText(QString::number(settings_.ConcurrentSearches));
    // The store takes no cluster it does not know, so one of the items always matches.
    clusterCombo_->setCurrentIndex(qMax(0, clusterCombo_->findData(PathText(settings_.Cluster))));
    clusterOptionsEdit_->setText(PathText(settings_.ClusterOptions));
    ClusterChanged();
}

std::vector<ParametersDialog::NumberField> ParametersDialog::NumberFields() const {
    return {
        {fiveEndMatchesEdit_, &RS::FiveEndMatches},
        {specificityProbePosEdit_, &RS::SpecProbePos},
        {threeEndMatchesEdit_, &RS::ThreeEndMatches},
        {longestContigEdit_, &RS::LongestContigMatch},
        {totalMismatchesEdit_, &RS::TotalMismatches},
        {sensitivityProbePosEdit_, &RS::EffProbePos},
        {probePosMismatchesEdit_, &RS::ProbePosMismatches},
        {probesPerSearchEdit_, &RS::ProbesPerSearch},
        {concurrentSearchesEdit_, &RS::ConcurrentSearches},
    };
}

bool ParametersDialog::CheckNumberFields() {
    for (const NumberField& field : NumberFields()) {
        const pembrask::SettingInfo& info = pembrask::SettingOf(field.setting);
        const std::string text = PathBytes(field.edit->text());
        int32_t value = 0;
        if (!ParseField(field.edit->text(), value)) {
            Refuse(field.edit, "'" + text + "' is not a valid integer value");
            return false;
        }
        if (!pembrask::IsAllowed(info, value)) {
            const std::string rule = "it must be " + pembrask::AllowedValues(info);
            const int page = pages_->indexOf(field.edit->parentWidget());
            Refuse(field.edit, "'" + text + "' is not a valid \"" + info.name + "\" on the " +
                                   PathBytes(pages_->tabText(page)) + " tab: " + rule);
            return false;
        }
    }
    return true;
}

void ParametersDialog::Refuse(QLineEdit* field, const std::string& message) {
    pages_->setCurrentWidget(field->parentWidget());
    ShowErrorBox(this, message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void ParametersDialog::AcceptEdits() {
    // Nothing is assigned until every number is known to be good, so the settings never hold
    // half of what the user typed.
    if (!CheckNumberFields()) return;

    settings_.OutputFilename = PathBytes(outputFileEdit_->text());
    settings_.InputFilename = PathBytes(probeTableEdit_->text());
    settings_.FailedFilename = PathBytes(failedFileEdit_->text());
    for (const NumberField& field : NumberFields()) {
        ParseField(field.edit->text(), settings_.*field.setting);
    }
    settings_.SpecStrand = specificityStrand_->ItemIndex();
    settings_.EffStrand = sensitivityStrand_->ItemIndex();
    settings_.BlastLocation = PathBytes(blastLocationEdit_->text());
    settings_.BlastDataLib = PathBytes(databaseEdit_->text());
    settings_.GetAllProbes = allProbesCheck_->isChecked();
    settings_.DualProcessor = dualProcessorCheck_->isChecked();
    settings_.FirstHitMustBeGene = firstHitGeneCheck_->isChecked();
    settings_.Summary = hitSummaryCheck_->isChecked();
    settings_.Cluster = PathBytes(clusterCombo_->currentData().toString());
    settings_.ClusterOptions = PathBytes(clusterOptionsEdit_->text());

    // A store that cannot be written is reported; the settings in memory already hold the
    // new values, so the dialog still closes.
    RunCommand(this, [this] { pembrask::SaveSettings(settings_, store_); });
    accept();
}

void ParametersDialog::Browse(QLineEdit* field, QFileDialog::AcceptMode mode,
                              const QString& dialogName,
                              const std::function<QString(const QString&)>& nameOf) {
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
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(chosen.first()));
    field->setText(nameOf ? nameOf(path) : path);
}

void ParametersDialog::BrowseOutputFile() {
    Browse(outputFileEdit_, QFileDialog::AcceptSave,
           QString::fromLatin1(widget_names::kSaveFileDialog));
}

void ParametersDialog::BrowseProbeTable() {
    Browse(probeTableEdit_, QFileDialog::AcceptOpen,
           QString::fromLatin1(widget_names::kOpenFileDialog));
}

void ParametersDialog::BrowseFailedFile() {
    Browse(failedFileEdit_, QFileDialog::AcceptSave,
           QString::fromLatin1(widget_names::kSaveFileDialog));
}

void ParametersDialog::BrowseBlastLocation() {
    Browse(blastLocationEdit_, QFileDialog::AcceptOpen,
           QString::fromLatin1(widget_names::kOpenFileDialog));
}

void ParametersDialog::BrowseDatabase() {
    Browse(databaseEdit_, QFileDialog::AcceptOpen,
           QString::fromLatin1(widget_names::kOpenFileDialog), DatabaseNameOf);
}
