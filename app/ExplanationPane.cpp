#include "app/ExplanationPane.h"

#include <unistd.h>

#include <QDir>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>
#include <sstream>

#include "app/ResultTreeItem.h"
#include "app/WidgetNames.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/JsonString.h"
#include "pipeline/judging/ExplainText.h"
#include "pipeline/judging/FirstHitGene.h"
#include "pipeline/judging/ProbeJudge.h"
#include "pipeline/run/ProbeRun.h"
#include "pipeline/search/BlastSearch.h"

namespace {

using pembrask::ProbeOutcome;
using pembrask::ProbeRecord;

bool Judged(const NodeMark& mark) {
    return mark.state == DisplayState::Passed || mark.state == DisplayState::Failed;
}

// How a probe reads on its gene's line: its status once judged, else what it waits for.
std::string ProbeState(const NodeMark& mark, bool runGoing) {
    if (Judged(mark)) return mark.status;
    return runGoing && mark.state == DisplayState::Running ? "being searched" : "not tested";
}

// `explain`'s text for a report of the probe, judged as a run with the given settings judges
// it.
std::string Explanation(const std::string& report, const std::string& reportName,
                        const std::string& gene, const std::string& sequence,
                        const pembrask::RunSettings& settings) {
    const auto length = static_cast<int32_t>(sequence.size());
    const pembrask::ScanOutcome outcome = pembrask::JudgeProbe(
        report, {gene, length}, settings,
        pembrask::DatabaseTitlesNameGenes(settings.BlastDataLib), /*trace=*/true);
    std::ostringstream text;
    pembrask::WriteExplanation(text, reportName, length, settings, outcome);
    return text.str();
}

}  // namespace

ExplanationPane::ExplanationPane(const pembrask::RunSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QString::fromLatin1(widget_names::kExplanationPane));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QString::fromLatin1(widget_names::kExplanationText));
    text_->setReadOnly(true);
    // The alignments' numbers line up in columns, as `explain` prints them.
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setTabStopDistance(2 * text_->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    searchAgainButton_ = new QPushButton(QStringLiteral("Search again"), this);
    searchAgainButton_->setObjectName(QString::fromLatin1(widget_names::kSearchAgainButton));
    searchAgainButton_->setAutoDefault(false);
    searchAgainButton_->setToolTip(
        QStringLiteral("Search the selected probe once more with the current parameters"));
    connect(searchAgainButton_, &QPushButton::clicked, this, &ExplanationPane::SearchAgain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(searchAgainButton_, 0, Qt::AlignLeft);
    UpdateButton();
}

ExplanationPane::~ExplanationPane() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void ExplanationPane::SetRun(const pembrask::ProbeRun* run, const QString& keptReports,
                             const QString& notKept) {
    run_ = run;
    ++runSerial_;
    keptReports_ = keptReports;
    notKept_ = notKept;
    shownProbe_ = nullptr;
    keptFor_ = nullptr;
    keptText_.clear();
    searched_.clear();
    text_->clear();
    UpdateButton();
}

void ExplanationPane::ShowNode(const QTreeWidgetItem* item) {
    const NodeMark* mark = run_ ? ResultTreeItem::MarkOf(item) : nullptr;
    std::string text;
    shownProbe_ = nullptr;
    if (mark && mark->record) {
        shownProbe_ = mark->record;
        text = ProbeText(*mark);
    } else if (mark) {
        text = GeneText(item);
    }
    const QString shown = QString::fromLatin1(text);
    if (text_->toPlainText() != shown) text_->setPlainText(shown);
    UpdateButton();
}

std::string ExplanationPane::ProbeText(const NodeMark& mark) {
    const ProbeRecord& record = *mark.record;
    const std::string& table = run_->Prepared().InputCopy.Data();
    std::string text = "Probe " + pembrask::JsonString(record.id) + " of gene " +
                       pembrask::JsonString(record.gene) + ", line " + std::to_string(record.line) +
                       " of the probe table:\n" +
                       table.substr(record.lineOffset, record.lineLength) + "\n\n";
    // Until the window has shown a probe judged, its job may still be writing its record.
    if (Judged(mark)) {
        text += std::string("Outcome: ") +
                (record.outcome == ProbeOutcome::Passed ? "Passed" : "Failed") +
                "\nStatus: " + record.Status() + "\nLoop: " + std::to_string(record.pass) +
                "\nFirst hit: " + record.hitSummary + "\n";
    } else {
        text += "Outcome: " + ProbeState(mark, run_->Busy()) + "\n";
    }
    if (const auto searched = searched_.find(&record); searched != searched_.end()) {
        return text + "\nSearched again with the parameters of that moment:\n" + searched->second;
    }
    if (searching_ && searchingFor_ == &record) {
        text += "\nSearching it again with the current parameters...\n";
    }
    if (Judged(mark)) return text + "\n" + KeptExplanation(record);
    return text +
           "\nNo report of it was kept: it has not been searched. \"Search again\" searches it "
           "with the current parameters.\n";
}

std::string ExplanationPane::KeptExplanation(const ProbeRecord& record) {
    if (keptFor_ == &record) return keptText_;
    const std::string again = "\"Search again\" searches it with the current parameters.\n";
    std::string text;
    if (keptReports_.isEmpty()) {
        text = "No report of it was kept: " + notKept_.toLocal8Bit().toStdString() + ". " + again;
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
            text =
                "No report of it was kept: an earlier run judged it, which this one "
                "continued. " +
                again;
        } else if (!pembrask::ReadFileBytes(path, report)) {
            text = "The report the run kept of it, \"" + path + "\", cannot be read. " + again;
        } else {
            // Judged as the run judged it: with the run's own settings.
            text = "Why, from the report the run kept:\n" +
                   Explanation(report, path, record.gene, record.sequence, run_->Settings());
        }
    }
    keptFor_ = &record;
    keptText_ = text;
    return text;
}

std::string ExplanationPane::GeneText(const QTreeWidgetItem* gene) const {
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
    searchAgainButton_->setEnabled(shownProbe_ != nullptr && !searching_);
    searchAgainButton_->setText(searching_ ? QStringLiteral("Searching...")
                                           : QStringLiteral("Search again"));
}

void ExplanationPane::SearchAgain() {
    if (!shownProbe_ || searching_) return;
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
    const std::string job =
        "why" + std::to_string(::getpid()) + "-" + std::to_string(++searchNumber_);
    searching_ = true;
    searchingFor_ = record;
    cancel_ = false;
    Q_EMIT Changed();
    const std::string gene = record->gene;
    worker_ = std::thread([this, settings, gene, sequence, runSerial, record, reportName, job] {
        std::string text;
        try {
            const pembrask::SearchOutcome search =
                pembrask::BlastSearch(settings).Run({{"", sequence}}, job, 0, {}, &cancel_);
            if (search.gotReport) {
                text = Explanation(search.report, reportName, gene, sequence, settings);
            } else {
                text = "No report came back: " + search.missingReason + "\n";
            }
        } catch (const std::exception& e) {
            text = std::string("The search failed: ") + e.what() + "\n";
        }
        QMetaObject::invokeMethod(
            this, [this, runSerial, record, text] { SearchCame(runSerial, record, text); },
            Qt::QueuedConnection);
    });
}

void ExplanationPane::SearchCame(uint64_t runSerial, const ProbeRecord* record,
                                 const std::string& text) {
    searching_ = false;
    searchingFor_ = nullptr;
    if (worker_.joinable()) worker_.join();
    if (runSerial == runSerial_) searched_[record] = text;
    Q_EMIT Changed();
}
