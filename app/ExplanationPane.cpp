/*
 * Builds the text shown for the selected tree node and runs the pane's own one-probe searches.
 * ShowNode picks ProbeText or GeneText from the node's mark. ProbeText adds a held Search again
 * result if there is one; otherwise a judged probe gets the explanation from the run's kept
 * report, which KeptExplanation reads, judges and caches. SearchAgain starts one worker thread at
 * a time, which posts its result to SearchCame on the pane's thread; Changed then makes the window
 * call ShowNode again.
 */
#include "app/ExplanationPane.h"

#include <unistd.h>

#include <QDir>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <sstream>

#include "app/ResultTreeItem.h"
#include "app/WidgetNames.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/JsonString.h"
#include "pipeline/judging/ExplainText.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/DatabaseGenes.h"
#include "pipeline/run/ProbeRun.h"
#include "pipeline/search/BlastSearch.h"

namespace {

using pembrask::ProbeOutcome;
using pembrask::ProbeRecord;

// Only a pass or a fail counts as judged; any other state has no outcome or status yet.
bool Judged(const NodeMark& mark) {
    return mark.state == DisplayState::Passed || mark.state == DisplayState::Failed;
}

// How a probe reads on its gene's line: its status once judged, else what it waits for.
std::string ProbeState(const NodeMark& mark, bool runGoing) {
    // Once the run is no longer busy, a probe still marked Running reads "not tested".
    if (Judged(mark)) return mark.status;
    return runGoing && mark.state == DisplayState::Running ? "being searched" : "not tested";
}

// `explain`'s text for a report of the probe, judged as a run with the given settings judges
// it, and the rules' arithmetic apart. Not wrapped: the pane wraps it to its width.
Explained Explanation(const std::string& report, const std::string& reportName,
                      const std::string& gene, const std::string& sequence,
                      const pembrask::RunSettings& settings, const std::string& whose) {
    // Filled by GeneIndexOfDatabaseAt when the database's titles cannot be read; the database line
    // then says so.
    std::string unreadable;
    const std::string database = pembrask::SearchedDatabasePath(settings);
    const pembrask::GeneIndex genes = pembrask::GeneIndexOfDatabaseAt(database, unreadable);
    const auto length = static_cast<int32_t>(sequence.size());
    // The report is judged afresh with the given settings, so a search made with changed
    // parameters is judged by those, not by the run's.
    const pembrask::ScanOutcome outcome =
        pembrask::JudgeProbe(report, {gene, length, sequence}, settings, genes, /*trace=*/true);
    pembrask::ExplainedProbe probe;
    probe.report = report;
    probe.reportName = reportName;
    probe.database = database + " (" + whose +
                     (unreadable.empty() ? "" : "; its titles cannot be read, so no gene is known") +
                     ")";
    probe.gene = gene;
    probe.length = length;
    probe.ownGeneTold = genes.Names(gene);
    std::ostringstream text;
    pembrask::WriteExplanation(text, probe, settings, outcome, /*width=*/0);
    std::ostringstream detail;
    pembrask::WriteRuleDetail(detail, probe, settings, outcome);
    return {text.str(), detail.str()};
}

}  // namespace

ExplanationPane::ExplanationPane(const pembrask::RunSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QString::fromLatin1(widget_names::kExplanationPane));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QString::fromLatin1(widget_names::kExplanationText));
    text_->setReadOnly(true);
    // The alignments' lines read best in a font whose letters are all as wide; long lines
    // wrap at the pane's edge.
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    detailToggle_ = new QToolButton(this);
    detailToggle_->setObjectName(QString::fromLatin1(widget_names::kExplanationDetailToggle));
    detailToggle_->setText(QStringLiteral("Show the rules' arithmetic"));
    detailToggle_->setCheckable(true);
    detailToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    detailToggle_->setArrowType(Qt::RightArrow);
    detailToggle_->setAutoRaise(true);
    detail_ = new QPlainTextEdit(this);
    detail_->setObjectName(QString::fromLatin1(widget_names::kExplanationDetail));
    detail_->setReadOnly(true);
    detail_->setFont(text_->font());
    detail_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    detail_->setVisible(false);
    // The toggle keeps its state from node to node, so the arithmetic reappears on the next node
    // that has some.
    connect(detailToggle_, &QToolButton::toggled, this, [this](bool shown) {
        detailToggle_->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        detailToggle_->setText(shown ? QStringLiteral("Hide the rules' arithmetic")
                                     : QStringLiteral("Show the rules' arithmetic"));
        detail_->setVisible(shown);
    });
    searchAgainButton_ = new QPushButton(QStringLiteral("Search again"), this);
    searchAgainButton_->setObjectName(QString::fromLatin1(widget_names::kSearchAgainButton));
    searchAgainButton_->setAutoDefault(false);
    searchAgainButton_->setToolTip(
        QStringLiteral("Search the selected probe once more with the current parameters"));
    connect(searchAgainButton_, &QPushButton::clicked, this, &ExplanationPane::SearchAgain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 2 against 1: when both are shown, the explanation takes two thirds of the spare
    // height.
    layout->addWidget(text_, 2);
    layout->addWidget(detailToggle_, 0, Qt::AlignLeft);
    layout->addWidget(detail_, 1);
    layout->addWidget(searchAgainButton_, 0, Qt::AlignLeft);
    UpdateButton();
}

ExplanationPane::~ExplanationPane() {
    // Set before the join so that a search still going, which watches this flag, can end early.
    // Destroying a joinable std::thread ends the program, and the thread uses this pane.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void ExplanationPane::SetRun(const pembrask::ProbeRun* run, const QString& keptReports,
                             const QString& notKept) {
    run_ = run;
    // A search started before this carries the old serial, so SearchCame drops its result. The
    // caches are keyed by the old run's record pointers, so they are emptied. searching_ is left
    // as it is, so the button stays disabled until a search still going comes back.
    ++runSerial_;
    keptReports_ = keptReports;
    notKept_ = notKept;
    shownProbe_ = nullptr;
    keptFor_ = nullptr;
    kept_ = {};
    searched_.clear();
    text_->clear();
    detail_->clear();
    UpdateButton();
}

void ExplanationPane::ShowNode(const QTreeWidgetItem* item) {
    // No run, a null item, or an item without a mark all give an empty pane; a mark without a
    // record is a gene.
    const NodeMark* mark = run_ ? ResultTreeItem::MarkOf(item) : nullptr;
    Explained shown;
    shownProbe_ = nullptr;
    if (mark && mark->record) {
        shownProbe_ = mark->record;
        shown = ProbeText(*mark);
    } else if (mark) {
        shown.text = GeneText(item);
    }
    // Set only when changed, so that a refresh during a run keeps the reader's place.
    const QString text = QString::fromLatin1(shown.text);
    if (text_->toPlainText() != text) text_->setPlainText(text);
    const QString detail = QString::fromLatin1(shown.detail);
    if (detail_->toPlainText() != detail) detail_->setPlainText(detail);
    detailToggle_->setVisible(!shown.detail.empty());
    detail_->setVisible(!shown.detail.empty() && detailToggle_->isChecked());
    UpdateButton();
}

Explained ExplanationPane::ProbeText(const NodeMark& mark) {
    const ProbeRecord& record = *mark.record;
    // The probe's own line is cut from the prepared copy of the table, at the offset and length
    // that preparation recorded.
    const std::string& table = run_->Prepared().InputCopy.Data();
    std::string text = "Probe " + pembrask::JsonString(record.id) + " of gene " +
                       pembrask::JsonString(record.gene) + ", line " + std::to_string(record.line) +
                       " of the probe table:\n" +
                       table.substr(record.lineOffset, record.lineLength) + "\n\n";
    // Until the window has shown a probe judged, its job may still be writing its record.
    if (Judged(mark)) {
        text += std::string("Outcome: ") +
                (record.outcome == ProbeOutcome::Passed ? "Passed" : "Failed") +
                "\nStatus: " + record.Status() + "\nLoop: " + std::to_string(record.loop) +
                "\nFirst hit: " + record.hitSummary + "\n";
        if (record.antisense) text += std::string("Note: it ") + pembrask::kAntisenseNote + "\n";
    } else {
        text += "Outcome: " + ProbeState(mark, run_->Busy()) + "\n";
    }
    // A held Search again result returns at once, ahead of both the "Searching it again" line and
    // the kept report.
    if (const auto searched = searched_.find(&record); searched != searched_.end()) {
        return {text + "\nSearched again with the parameters of that moment:\n" +
                    searched->second.text,
                searched->second.detail};
    }
    if (searching_ && searchingFor_ == &record) {
        text += "\nSearching it again with the current parameters...\n";
    }
    if (Judged(mark)) {
        const Explained kept = KeptExplanation(record);
        return {text + "\n" + kept.text, kept.detail};
    }
    return {text +
                "\nNo report of it was kept: it has not been searched. \"Search again\" searches "
                "it with the current parameters.\n",
            ""};
}

Explained ExplanationPane::KeptExplanation(const ProbeRecord& record) {
    // Only the last probe's explanation is cached. A refresh during a run does not read and judge
    // its report again, but going back to an earlier probe does.
    if (keptFor_ == &record) return kept_;
    const std::string again = "\"Search again\" searches it with the current parameters.\n";
    Explained explained;
    // An empty folder name means the run kept no reports; notKept_ holds why, as SetRun was told.
    if (keptReports_.isEmpty()) {
        explained.text =
            "No report of it was kept: " + notKept_.toLocal8Bit().toStdString() + ". " + again;
    } else {
        // The run names each kept report "<line>_<gene>.txt".
        const QStringList found =
            QDir(keptReports_)
                .entryList({QString::number(record.line) + QStringLiteral("_*.txt")}, QDir::Files);
        std::string report;
        const std::string path =
            found.isEmpty()
                ? ""
                : (keptReports_ + QLatin1Char('/') + found.first()).toLocal8Bit().toStdString();
        if (path.empty()) {
            explained.text =
                "No report of it was kept: an earlier run judged it, which this one "
                "continued. " +
                again;
        } else if (!pembrask::ReadFileBytes(path, report)) {
            explained.text =
                "The report the run kept of it, \"" + path + "\", cannot be read. " + again;
        } else {
            // Judged as the run judged it: with the run's own settings.
            explained = Explanation(report, path, record.gene, record.sequence, run_->Settings(),
                                    "the run's");
            explained.text = "Why, from the report the run kept:\n" + explained.text;
        }
    }
    // Failures are cached too, so an unreadable report is not tried again until another probe or
    // SetRun replaces the cache.
    keptFor_ = &record;
    kept_ = explained;
    return explained;
}

std::string ExplanationPane::GeneText(const QTreeWidgetItem* gene) const {
    // The count covers every child, but only children with a record add a state, so the line can
    // list fewer states than the count.
    const int count = gene->childCount();
    std::string name;
    std::string states;
    for (int i = 0; i < count; ++i) {
        const NodeMark* mark = ResultTreeItem::MarkOf(gene->child(i));
        if (!mark || !mark->record) continue;
        if (name.empty()) name = mark->record->gene;
        states += (states.empty() ? "" : ", ") + ProbeState(*mark, run_->Busy());
    }
    return "Gene " + pembrask::JsonString(name) + "\n" + std::to_string(count) +
           (count == 1 ? " probe: " : " probes: ") + states + "\n";
}

void ExplanationPane::UpdateButton() {
    searchAgainButton_->setVisible(shownProbe_ != nullptr);
    // One worker thread serves every probe, so the button is disabled for all probes while any
    // search goes.
    searchAgainButton_->setEnabled(shownProbe_ != nullptr && !searching_);
    searchAgainButton_->setText(searching_ ? QStringLiteral("Searching...")
                                           : QStringLiteral("Search again"));
}

void ExplanationPane::SearchAgain() {
    if (!shownProbe_ || searching_) return;
    // Move-assigning over a joinable std::thread ends the program, so any thread left is joined
    // first.
    if (worker_.joinable()) worker_.join();
    const ProbeRecord* record = shownProbe_;
    // The thread gets copies: the settings may change and the run may go meanwhile. Of the
    // record only what preparation wrote: a job may still be writing the rest.
    const pembrask::RunSettings settings = settings_;
    const std::string sequence = record->sequence;
    const uint64_t runSerial = runSerial_;
    const std::string reportName = "line " + std::to_string(record->line) + " of \"" +
                                   pembrask::FullPath(settings.InputFilename) + "\", probe " +
                                   pembrask::JsonString(record->id) + " of gene " +
                                   pembrask::JsonString(record->gene) + ", searched again now";
    // With process id 4242, the third search is named "why4242-3".
    const std::string job =
        "why" + std::to_string(::getpid()) + "-" + std::to_string(++searchNumber_);
    searching_ = true;
    searchingFor_ = record;
    cancel_ = false;
    Q_EMIT Changed();
    const std::string gene = record->gene;
    worker_ = std::thread([this, settings, gene, sequence, runSerial, record, reportName, job] {
        Explained explained;
        try {
            const pembrask::SearchOutcome search =
                pembrask::BlastSearch(settings).Run({{"", sequence}}, job, 0, {}, &cancel_);
            if (search.gotReport) {
                explained = Explanation(search.report, reportName, gene, sequence, settings,
                                        "your settings'");
            } else {
                explained.text = "No report came back: " + search.missingReason + "\n";
            }
        } catch (const std::exception& e) {
            explained.text = std::string("The search failed: ") + e.what() + "\n";
        }
        // Queued to the pane's own thread, so SearchCame touches the widgets and caches there,
        // never on the worker.
        QMetaObject::invokeMethod(
            this,
            [this, runSerial, record, explained] { SearchCame(runSerial, record, explained); },
            Qt::QueuedConnection);
    });
}

void ExplanationPane::SearchCame(uint64_t runSerial, const ProbeRecord* record,
                                 const Explained& explained) {
    searching_ = false;
    searchingFor_ = nullptr;
    if (worker_.joinable()) worker_.join();
    // A result for a run that SetRun has since replaced is dropped. Changed is emitted either way,
    // so the button is enabled again.
    if (runSerial == runSerial_) searched_[record] = explained;
    Q_EMIT Changed();
}
