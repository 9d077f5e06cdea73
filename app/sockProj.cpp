#include "app/sockProj.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/ErrorBox.h"
#include "app/MarkedItem.h"
#include "app/Parameter.h"
#include "app/TreeDrawDelegate.h"
#include "app/TreeViewAdapter.h"
#include "pipeline/Errors.h"
#include "pipeline/NodeMark.h"
#include "pipeline/RunJournal.h"
#include "pipeline/RunTexts.h"

namespace {

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text);
}

QLabel* NewLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(name), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setVisible(false);
    // A label that comes and goes must not make its neighbours move.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    return label;
}

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TForm1::TForm1(pembrask::RunSettings& settings, QSettings& store, QWidget* parent)
    : QMainWindow(parent), settings_(settings), store_(store) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pembrask"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    BuildPanel();
    BuildTree();
    layout->addWidget(Panel1);
    layout->addWidget(TreeView1, 1);
    BuildStatusBar();
    BuildMenus();
    resize(572, 464);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildPanel() {
    Panel1 = new QFrame(centralWidget());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The panel was drawn 73 pixels high for a 13-pixel font.
    Panel1->setFixedHeight(qMax(73, 73 * fontMetrics().height() / 13));

    Button4 = NewButton("Button4", "Run", Panel1);
    Button3 = NewButton("Button3", "Start", Panel1);
    Button2 = NewButton("Button2", "Stop", Panel1);
    Button3->setEnabled(false);
    Button2->setEnabled(false);
    Label1 = NewLabel("Label1", Panel1);
    Label2 = NewLabel("Label2", Panel1);
    Label3 = NewLabel("Label3", Panel1);
    Label4 = NewLabel("Label4", Panel1);

    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 500);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedSize(150, 16);
    QSizePolicy barPolicy = ProgressBar1->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(barPolicy);
    ProgressBar1->setVisible(false);

    const int unit = qMax(1, fontMetrics().averageCharWidth());
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(8, 6, 8, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(Button4, 0, 0);
    grid->setColumnMinimumWidth(1, 16 * unit);
    grid->addWidget(Button3, 0, 2);
    grid->addWidget(Button2, 0, 3);
    grid->setColumnStretch(4, 1);
    grid->addWidget(Label2, 0, 5);
    grid->addWidget(Label1, 1, 5);

    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(3 * unit, 0, 0, 0);
    progressRow->setSpacing(2 * unit);
    // Wide enough for the longest phase and detail texts, so the bar does not jump.
    Label3->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("Number of Input to Blast")));
    Label4->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("[99999/99999]")));
    progressRow->addWidget(Label3);
    progressRow->addWidget(Label4);
    progressRow->addWidget(ProgressBar1);
    progressRow->addStretch(1);
    grid->addLayout(progressRow, 2, 0, 1, 6);

    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
}

void TForm1::BuildTree() {
    TreeView1 = new QTreeWidget(centralWidget());
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setColumnCount(1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    // Every row is one line of text; telling the view so spares it measuring 100,000 rows.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
    setTabOrder(Button4, TreeView1);
}

void TForm1::BuildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(200);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    // A long text is cut off at the window's edge instead of widening the window.
    StatusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {StatusPanel0, StatusPanel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
    }
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    setStatusBar(StatusBar1);
}

void TForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    Option1 = bar->addMenu(QStringLiteral("&Options"));
    Option1->setObjectName(QStringLiteral("Option1"));
    Parameters1 = Option1->addAction(QStringLiteral("&Parameters"));
    Parameters1->setObjectName(QStringLiteral("Parameters1"));
    connect(Parameters1, &QAction::triggered, this, &TForm1::Parameters1Click);
    H1 = bar->addMenu(QStringLiteral("Help"));
    H1->setObjectName(QStringLiteral("H1"));
    Manualdoc1 = H1->addAction(QStringLiteral("Manual (pdf)"));
    Manualdoc1->setObjectName(QStringLiteral("Manualdoc1"));
    connect(Manualdoc1, &QAction::triggered, this, &TForm1::Manualdoc1Click);
}

void TForm1::FormCreate() {
    // The output lock is a member and exists from here on; Qt's widgets are double-buffered
    // already. What is left: the tree's handlers, then the settings.
    treeDelegate_ = new TreeDrawDelegate(TreeView1);
    treeDelegate_->SetSelectedDrawn(
        [this](pembrask::NodeMark& mark) { TreeView1GetSelectedIndex(mark); });
    TreeView1->setItemDelegate(treeDelegate_);
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this,
            &TForm1::TreeView1SelectionChanged);
    treeAdapter_ = new TreeViewAdapter(TreeView1);
    presenter_ = new RunPresenter(this, [this](const RunSnapshot& shown) { ShowRun(shown); });
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::PauseClick);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    const std::vector<std::string> problems = pembrask::LoadSettings(settings_, store_);
    if (!problems.empty()) {
        // Every damaged value is named at once; each kept its default and the rest loaded.
        std::string message;
        for (const std::string& problem : problems) {
            if (!message.empty()) message += "\n";
            message += pembrask::DisplayMessage(problem);
        }
        ShowErrorBox(this, message);
    }
}

pembrask::ResultTree& TForm1::Tree() {
    return *treeAdapter_;
}

void TForm1::Parameters1Click() {
    if (!parametersDialog_ || !Option1->isEnabled()) return;
    parametersDialog_->exec();
}

void TForm1::Manualdoc1Click() {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("Manual.pdf"))));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TForm1::FormCloseQuery() {
    if (!running_) return true;
    // During a run the close waits: no further search starts, the ones alive finish and
    // write their lines into files that are still open, and the window closes once the run
    // has ended. Searches sent to a cluster are cancelled instead, so that no job of the run
    // is left queued there; their probes stay unchecked for a later --resume or run.
    run_->Stop();
    run_->CancelSearches();
    closePending_ = true;
    return false;
}

bool TForm1::RunBusy() const {
    return running_;
}

void TForm1::Button4Click() {
    if (running_) return;
    // The last run's thread has ended: its end was shown.
    run_.reset();
    running_ = true;
    searchingShown_ = false;
    speedToggle_ = false;
    // "Run" stays disabled to the end of the run, so that no second preparation rebuilds the
    // table under the jobs alive; the dialog that changes the settings likewise.
    Button4->setEnabled(false);
    Option1->setEnabled(false);
    presenter_->Reset();
    // The results table beside the output files is the run's journal: a run that was stopped
    // or killed can be continued from it, with the same table and settings.
    pembrask::RunOptions options;
    options.results = pembrask::JournalBeside(settings_.OutputFilename);
    const int32_t judged = pembrask::InterruptedRunJudged(options.results, settings_);
    if (judged >= 0) {
        const QString text =
            QStringLiteral(
                "The last run of this probe table with these parameters ended before "
                "its end, after %1 probes had been checked.\n\nContinue it? (No starts "
                "afresh and empties the output files.)")
                .arg(judged);
        options.resume = QMessageBox::question(this, QStringLiteral("Pembrask"), text,
                                               QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::Yes) == QMessageBox::Yes;
    }
    run_ = std::make_unique<pembrask::ProbeRun>(settings_, *treeAdapter_, *presenter_, options);
    run_->Start();
}

void TForm1::PauseClick() {
    if (!running_ || !searchingShown_) return;
    speedToggle_ = !speedToggle_;
    run_->SetChildPriority(speedToggle_ ? pembrask::ChildPriority::NicePlus10
                                        : pembrask::ChildPriority::SameNice);
    Button3->setText(speedToggle_ ? QStringLiteral("Faster") : QStringLiteral("Slower"));
}

void TForm1::Button2Click() {
    if (running_) run_->Stop();
}

void TForm1::ShowProgress(int64_t maximum, int64_t position) {
    const int64_t max = std::clamp<int64_t>(maximum, 0, INT32_MAX);
    ProgressBar1->setMaximum(static_cast<int>(max));
    ProgressBar1->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, max)));
    ProgressBar1->setVisible(true);
}

void TForm1::ShowRun(const RunSnapshot& shown) {
    using pembrask::RunPhase;
    if (shown.hasCounts) {
        StatusPanel0->setText(Latin1(pembrask::CountsText(shown.passedGenes, shown.failedGenes)));
    }
    switch (shown.phase) {
        case RunPhase::Reading:
        case RunPhase::Hashing:
        case RunPhase::Treeing:
            Label3->setText(Latin1(pembrask::PhaseTitle(shown.phase)));
            Label4->setText(Latin1(pembrask::PhaseDetail(shown.phase)));
            Label3->setVisible(true);
            Label4->setVisible(true);
            if (shown.phase == RunPhase::Reading) {
                ProgressBar1->setVisible(false);
            } else {
                ShowProgress(shown.phaseTotal, shown.phaseDone);
            }
            break;
        case RunPhase::Prepared:
            Label3->setVisible(false);
            Label4->setVisible(false);
            ProgressBar1->setVisible(false);
            break;
        case RunPhase::Searching:
            // The texts first, then the labels shown: no label appears with a text of before.
            Label1->setText(Latin1(pembrask::LoopText(shown.pass.loop)));
            Label2->setText(Latin1(shown.rate));
            Label3->setText(Latin1(pembrask::PhaseTitle(shown.phase)));
            Label4->setText(Latin1(pembrask::PassText(shown.pass)));
            ShowProgress(shown.pass.passSize, shown.pass.dispatched);
            if (!searchingShown_ && !shown.ended) {
                searchingShown_ = true;
                for (QLabel* label : {Label1, Label2, Label3, Label4}) label->setVisible(true);
                Button3->setText(QStringLiteral("Slower"));
                Button3->setEnabled(true);
                Button2->setEnabled(true);
            }
            break;
    }
    if (!shown.tableRemarks.empty()) {
        // Shown after this update, so that the box's own event loop never runs inside it;
        // the run goes on meanwhile.
        std::string text =
            "Lines of the probe table that hold no probe to check, and probes "
            "that look doubtful:\n";
        for (const std::string& remark : shown.tableRemarks) text += "\n" + remark;
        QMetaObject::invokeMethod(
            this, [this, text] { ShowWarningBox(this, text); }, Qt::QueuedConnection);
    }
    if (shown.ended) EndRun(shown.end);
}

void TForm1::EndRun(const pembrask::RunEnd& end) {
    ProgressBar1->setVisible(false);
    for (QLabel* label : {Label3, Label4, Label1, Label2}) label->setVisible(false);
    Button2->setEnabled(false);
    Button3->setText(QStringLiteral("Start"));
    Button3->setEnabled(false);
    Option1->setEnabled(true);
    Button4->setEnabled(true);
    searchingShown_ = false;
    running_ = false;
    if (run_) run_->Join();
    if (end.kind == pembrask::RunEndKind::Failed) ShowErrorBox(this, end.error);
    if (closePending_) close();
}

void TForm1::TreeView1GetSelectedIndex(pembrask::NodeMark& mark) {
    const QString text =
        QString::fromLatin1(pembrask::StatusText(mark.verdict.load(), mark.reason.load()));
    if (StatusPanel1->text() != text) StatusPanel1->setText(text);
}

void TForm1::TreeView1SelectionChanged() {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty()) return;
    if (pembrask::NodeMark* mark = MarkedItem::MarkOf(selected.first())) {
        TreeView1GetSelectedIndex(*mark);
    }
}
