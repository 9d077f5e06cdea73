#pragma once

// The pane beside the result tree that says why the selected line passed or failed.
//
// For a probe: its name and table line, outcome, status, loop and first hit, then why, in the
// words of `pembrask-cli explain` (pipeline/judging/ExplainText.h), from the report the run
// kept of it; the rules' arithmetic is folded away beneath, behind "Show the rules'
// arithmetic". Where there is none (a probe not tested, one judged by the
// earlier run that this one continues, a run that kept no reports), "Search again" searches
// the probe once more with the current settings, on a thread of its own, and the pane shows
// what that search says once it is back. For a gene: its probes' outcomes in one line.

#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "settings/RunSettings.h"

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;
struct NodeMark;

namespace pembrask {
class ProbeRun;
struct ProbeRecord;
}  // namespace pembrask

// An explanation and, apart, the rules' arithmetic behind it.
struct Explained {
    std::string text;
    std::string detail;
};

class ExplanationPane : public QWidget {
    Q_OBJECT

public:
    // settings: the window's settings as they are now, which "Search again" uses; they
    // outlive the pane.
    ExplanationPane(const pembrask::RunSettings& settings, QWidget* parent);
    // Ends a search still going and waits for its thread.
    ~ExplanationPane() override;

    // The run whose tree is shown (null: none) and the folder that keeps its probes' reports,
    // empty when it keeps none, with notKept saying why. What was searched again is
    // forgotten: it belonged to the records of the run before.
    void SetRun(const pembrask::ProbeRun* run, const QString& keptReports, const QString& notKept);
    // Shows the node of the tree, or nothing for null. The text is set only when it changed,
    // so that a refresh during a run keeps the reader's place.
    void ShowNode(const QTreeWidgetItem* item);

    // A search started by "Search again" has not come back yet.
    bool Searching() const { return searching_; }

Q_SIGNALS:
    // What the pane would show of the selected node has changed without the tree changing:
    // a search started or came back. The window shows the node again.
    void Changed();

private:
    // The text of a probe, and its arithmetic when there is an explanation.
    Explained ProbeText(const NodeMark& mark);
    std::string GeneText(const QTreeWidgetItem* gene) const;
    // The explanation from the run's kept report of the probe, or why there is none.
    Explained KeptExplanation(const pembrask::ProbeRecord& record);
    void SearchAgain();
    void SearchCame(uint64_t runSerial, const pembrask::ProbeRecord* record,
                    const Explained& explained);
    void UpdateButton();

    const pembrask::RunSettings& settings_;
    const pembrask::ProbeRun* run_ = nullptr;
    uint64_t runSerial_ = 0;  // counts SetRun, so that a late search finds its run gone
    QString keptReports_;
    QString notKept_;
    const pembrask::ProbeRecord* shownProbe_ = nullptr;  // null: a gene or nothing shown
    // The explanation of the kept report of one judged probe, read once.
    const pembrask::ProbeRecord* keptFor_ = nullptr;
    Explained kept_;
    // What "Search again" found, per probe of the current run.
    std::map<const pembrask::ProbeRecord*, Explained> searched_;

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool searching_ = false;
    const pembrask::ProbeRecord* searchingFor_ = nullptr;
    uint64_t searchNumber_ = 0;  // names the search's files apart from the run's

    QPlainTextEdit* text_ = nullptr;
    QToolButton* detailToggle_ = nullptr;  // unfolds the rules' arithmetic
    QPlainTextEdit* detail_ = nullptr;
    QPushButton* searchAgainButton_ = nullptr;
};
