/*
 * Turns probe records into a two-level tree of genes and their probes, and keeps those nodes'
 * marks current while a run goes on. Build makes the items apart from the widget; Show hands them
 * to the widget and keeps a map from each record to its probe item. SearchStarted, ProbeJudged and
 * RunEnded look probes up in that map, change marks and only set changed_; Repaint then redraws
 * once. Records with no node are passed over by every update.
 */
#include "app/ResultTreeView.h"

#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/ResultTreeItem.h"
#include "base/WordSort.h"
#include "pipeline/table/ProbeRecord.h"

namespace {

// A gene's display state as its probes have come out: green once one passed, red once all
// failed, black while some are still to judge.
void SettleGene(NodeMark& gene) {
    // For example, a gene with 3 probes, 2 judged failed and none passed, is black. It turns red
    // when the third fails (judged 3 == probes 3). This also replaces a Running state set by
    // SearchStarted.
    gene.state = gene.passed                  ? DisplayState::Passed
                 : gene.judged == gene.probes ? DisplayState::Failed
                                              : DisplayState::NotRun;
}

void NoteJudged(NodeMark& probe, NodeMark& gene) {
    // Only for probe marks, whose record is set.
    const pembrask::ProbeRecord& record = *probe.record;
    const bool passed = record.outcome == pembrask::ProbeOutcome::Passed;
    probe.state = passed ? DisplayState::Passed : DisplayState::Failed;
    // The tree's status panel keeps the rules' own words: empty when nothing was judged.
    probe.status = pembrask::StatusText(record.verdict, record.reason);
    ++gene.judged;
    gene.passed = gene.passed || passed;
    SettleGene(gene);
}

// Any other outcome, Skipped among them, counts as not yet judged.
bool Judged(const pembrask::ProbeRecord& record) {
    return record.outcome == pembrask::ProbeOutcome::Passed ||
           record.outcome == pembrask::ProbeOutcome::Failed;
}

}  // namespace

// Deletes only the items still held here; Show swaps them out, so after Show nothing is deleted.
BuiltTree::~BuiltTree() {
    qDeleteAll(roots);
}

std::unique_ptr<BuiltTree> ResultTreeView::Build(const std::vector<pembrask::ProbeRecord>& records,
                                                 const std::function<void(int64_t)>& genesBuilt) {
    auto built = std::make_unique<BuiltTree>();
    // The genes in the order they first appear, each with its probes in table order.
    std::unordered_map<std::string, size_t> geneIndex;
    std::vector<std::pair<std::string, std::vector<const pembrask::ProbeRecord*>>> genes;
    for (const pembrask::ProbeRecord& record : records) {
        // Skipped probes get no node and no map entry, so later updates for them are ignored.
        if (record.outcome == pembrask::ProbeOutcome::Skipped) continue;
        // emplace keeps a gene's first index. For example, records for genes A, B, A give [A: r1,
        // r3] and [B: r2].
        const auto [it, added] = geneIndex.emplace(record.gene, genes.size());
        if (added) genes.emplace_back(record.gene, std::vector<const pembrask::ProbeRecord*>());
        genes[it->second].second.push_back(&record);
    }
    // Stable, so genes that WordSortLess puts level keep their first-appearance order.
    std::stable_sort(genes.begin(), genes.end(), [](const auto& a, const auto& b) {
        return pembrask::WordSortLess(a.first, b.first);
    });

    built->roots.reserve(static_cast<qsizetype>(genes.size()));
    built->probes.reserve(records.size());
    int64_t done = 0;
    for (const auto& [name, probes] : genes) {
        auto* gene = new ResultTreeItem(
            QString::fromLatin1(name + " (" + std::to_string(probes.size()) + ")"));
        NodeMark& geneMark = gene->Mark();
        geneMark.probes = static_cast<int32_t>(probes.size());
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(probes.size()));
        for (const pembrask::ProbeRecord* record : probes) {
            auto* probe = new ResultTreeItem(QString::fromLatin1(record->sequence));
            // Points into records, which must stay alive and unmoved for as long as the tree shows
            // them.
            probe->Mark().record = record;
            // Probes already judged when the tree is built show their outcome at once and count
            // toward their gene.
            if (Judged(*record)) NoteJudged(probe->Mark(), geneMark);
            built->probes.emplace(record, probe);
            children.push_back(probe);
        }
        gene->addChildren(children);
        built->roots.push_back(gene);
        // The callback, when given, gets the number of genes finished so far: 1, 2, and so on up
        // to the gene count.
        if (genesBuilt) genesBuilt(++done);
    }
    return built;
}

void ResultTreeView::Show(BuiltTree& built) {
    // Drops the old map before the old items are deleted, so no lookup can reach a deleted item.
    Clear();
    probes_ = std::move(built.probes);
    built.probes.clear();
    QList<QTreeWidgetItem*> roots;
    // Swapping leaves built.roots empty, so ~BuiltTree does not delete items the widget now owns.
    roots.swap(built.roots);
    tree_->insertTopLevelItems(0, roots);
}

void ResultTreeView::Clear() {
    probes_.clear();
    tree_->clear();
}

ResultTreeItem* ResultTreeView::ItemOf(const pembrask::ProbeRecord* record) const {
    const auto found = probes_.find(record);
    return found == probes_.end() ? nullptr : found->second;
}

void ResultTreeView::SearchStarted(const std::vector<const pembrask::ProbeRecord*>& probes) {
    for (const pembrask::ProbeRecord* record : probes) {
        ResultTreeItem* probe = ItemOf(record);
        if (!probe) continue;
        probe->Mark().state = DisplayState::Running;
        // Every probe item was given a gene parent by Build, so the cast and parent lookup hold.
        static_cast<ResultTreeItem*>(probe->parent())->Mark().state = DisplayState::Running;
        changed_ = true;
    }
}

void ResultTreeView::ProbeJudged(const pembrask::ProbeRecord& record) {
    ResultTreeItem* probe = ItemOf(&record);
    if (!probe) return;
    NoteJudged(probe->Mark(), static_cast<ResultTreeItem*>(probe->parent())->Mark());
    changed_ = true;
}

void ResultTreeView::RunEnded() {
    for (const auto& [record, probe] : probes_) {
        // A probe left Running but never judged goes back to black, and its gene is settled again
        // from its counts.
        if (probe->Mark().state != DisplayState::Running || Judged(*record)) continue;
        probe->Mark().state = DisplayState::NotRun;
        SettleGene(static_cast<ResultTreeItem*>(probe->parent())->Mark());
        changed_ = true;
    }
}

void ResultTreeView::Repaint() {
    // Batches many mark changes into one viewport update.
    if (!changed_) return;
    changed_ = false;
    tree_->viewport()->update();
}
