#include "app/sockProj.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ErrorBox.h"
#include "app/MarkedItem.h"
#include "app/TreeDrawDelegate.h"
#include "app/TreeViewAdapter.h"
#include "pipeline/Errors.h"
#include "pipeline/NodeMark.h"
#include "app/Parameter.h"

namespace {

// Long enough that a preparation calling ProcessEvents for every line spends its time on
// the lines, short enough that the window still answers at once.
constexpr qint64 kEventsIntervalMs = 15;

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
    Label3->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Number of Input to Blast")));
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
    dispatcher_ = QAbstractEventDispatcher::instance(thread());

    controller_ = std::make_unique<pembrask::RunController>(settings_, table_, *treeAdapter_,
                                                            *this, outputLock_);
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

pembrask::ResultTree& TForm1::Tree() { return *treeAdapter_; }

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
    FormClose();
    event->accept();
}

bool TForm1::FormCloseQuery() {
    if (!controller_ || !controller_->Busy()) return true;
    // During a run the close waits: no further search starts, the ones alive finish and
    // write their lines into files that are still open, and "Run" closes the window once
    // the run has ended.
    controller_->Stop();
    closePending_ = true;
    return false;
}

void TForm1::FormClose() {
    // The output lock and the files live as long as the window object; no job is alive here.
}

void TForm1::Button4Click() {
    if (controller_->Busy()) return;
    RunCommand(this, [this] { controller_->Run(); });
    if (closePending_) close();
}

void TForm1::PauseClick() {
    if (controller_->Busy()) controller_->ToggleSpeed();
}

void TForm1::Button2Click() { controller_->Stop(); }

void TForm1::TreeView1GetSelectedIndex(pembrask::NodeMark& mark) {
    const QString text =
        QString::fromLatin1(pembrask::NodeStatusText(mark.verdict.load(), mark.reason.load()));
    if (StatusPanel1->text() != text) StatusPanel1->setText(text);
}

void TForm1::TreeView1SelectionChanged() {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty()) return;
    if (pembrask::NodeMark* mark = MarkedItem::MarkOf(selected.first())) {
        TreeView1GetSelectedIndex(*mark);
    }
}

QLabel* TForm1::LabelFor(pembrask::ViewLabel label) const {
    switch (label) {
        case pembrask::ViewLabel::Loop:
            return Label1;
        case pembrask::ViewLabel::Rate:
            return Label2;
        case pembrask::ViewLabel::Phase:
            return Label3;
        case pembrask::ViewLabel::Detail:
            return Label4;
    }
    return Label3;
}

void TForm1::SetLabel(pembrask::ViewLabel label, const std::string& text) {
    LabelFor(label)->setText(QString::fromLatin1(text));
}

void TForm1::ShowLabel(pembrask::ViewLabel label, bool visible) {
    LabelFor(label)->setVisible(visible);
}

void TForm1::SetProgressMaximum(int32_t maximum) { ProgressBar1->setMaximum(maximum); }

void TForm1::SetProgressPosition(int32_t position) {
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(), position, ProgressBar1->maximum()));
}

void TForm1::StepProgress(int32_t by) {
    const qint64 next = qint64(ProgressBar1->value()) + by;
    ProgressBar1->setValue(static_cast<int>(
        qBound(qint64(ProgressBar1->minimum()), next, qint64(ProgressBar1->maximum()))));
}

void TForm1::ShowProgress(bool visible) { ProgressBar1->setVisible(visible); }

void TForm1::SetOptionsEnabled(bool enabled) { Option1->setEnabled(enabled); }

void TForm1::SetCounts(const std::string& text) {
    StatusPanel0->setText(QString::fromLatin1(text));
}

void TForm1::SetRunButtons(bool running) {
    if (!running) Button3->setText(QStringLiteral("Start"));
    Button3->setEnabled(running);
    Button2->setEnabled(running);
}

void TForm1::SetSpeedCaption(const std::string& caption) {
    Button3->setText(QString::fromLatin1(caption));
}

void TForm1::SetRunEnabled(bool enabled) { Button4->setEnabled(enabled); }

void TForm1::ProcessEvents() {
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsIntervalMs) return;
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

void TForm1::WaitForEvents() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    sinceEvents_.start();
}

void TForm1::Wake() {
    // The dispatcher's wake-up is the one call Qt promises is safe from any thread; a wake
    // that comes before the wait ends the next wait at once.
    if (dispatcher_) dispatcher_->wakeUp();
}
