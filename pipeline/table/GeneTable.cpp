/*
 * Groups probe records by gene while the table is filled, dropping any sequence its gene already
 * holds. Order then sorts the genes into the bucket-based search order and queues each gene at its
 * first probe. Duplicates are found by scanning the gene's list until it has 16 probes; after
 * that, a per-gene sequence index takes over. Order discards those indexes and repoints the name
 * map to the genes' new positions, so InsertProbe may only run before it.
 */
#include "pipeline/table/GeneTable.h"

#include <algorithm>

#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

namespace {

// Buckets of the search order.
constexpr int32_t kBucketCount = 700;

// From this many probes on, a gene's probes are found by sequence through an index.
constexpr size_t kIndexedFrom = 16;

}  // namespace

int32_t GeneHash(const std::string& name) {
    int32_t h = 0;
    // For "AB": h = 65, then (65*16+66) % 700 = 406; h stays below 700, so h*16 + byte never
    // overflows.
    for (unsigned char byte : name) h = (h * 16 + byte) % kBucketCount;
    return h;
}

std::vector<size_t> SearchOrder(const std::vector<std::string>& names) {
    std::vector<size_t> order(names.size());
    std::vector<int32_t> buckets(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        order[i] = i;
        buckets[i] = GeneHash(names[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&buckets](size_t a, size_t b) { return buckets[a] > buckets[b]; });
    return order;
}

void GeneTable::Clear() {
    genes_.clear();
    byName_.clear();
    bySequence_.clear();
}

Gene* GeneTable::FindGene(const std::string& name) {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &genes_[found->second];
}

int32_t GeneTable::QueueCount() const {
    return static_cast<int32_t>(
        std::count_if(genes_.begin(), genes_.end(), [](const Gene& gene) { return gene.Queued(); }));
}

bool GeneTable::InsertProbe(ProbeRecord& record, const ProbeRecord** earlier) {
    // Maps the name to the gene's future position only when it is new; the key views record.gene,
    // which is why a record must not move.
    const auto [named, isNew] = byName_.try_emplace(record.gene, genes_.size());
    if (isNew) {
        Gene& gene = genes_.emplace_back();
        gene.name = record.gene;
        gene.probes.push_back(&record);
        // bySequence_ grows in step with genes_, so both share a gene's position.
        bySequence_.emplace_back();
        return true;
    }
    Gene& gene = genes_[named->second];
    auto& index = bySequence_[named->second];
    // The same probe twice: the first is kept.
    const ProbeRecord* known = nullptr;
    if (!index.empty()) {
        const auto found = index.find(record.sequence);
        if (found != index.end()) known = found->second;
    } else {
        for (const ProbeRecord* probe : gene.probes) {
            if (probe->sequence == record.sequence) {
                known = probe;
                break;
            }
        }
    }
    if (known) {
        if (earlier) *earlier = known;
        return false;
    }
    gene.probes.push_back(&record);
    // A record never moves and its sequence never changes, so the views stay valid.
    if (!index.empty()) {
        index.emplace(record.sequence, &record);
    } else if (gene.probes.size() >= kIndexedFrom) {
        for (const ProbeRecord* probe : gene.probes) index.emplace(probe->sequence, probe);
    }
    return true;
}

void GeneTable::Order() {
    bySequence_.clear();
    bySequence_.shrink_to_fit();
    std::vector<std::string> names;
    names.reserve(genes_.size());
    for (const Gene& gene : genes_) names.push_back(gene.name);
    std::vector<Gene> ordered;
    ordered.reserve(genes_.size());
    for (size_t i : SearchOrder(names)) ordered.push_back(std::move(genes_[i]));
    genes_ = std::move(ordered);
    for (size_t i = 0; i < genes_.size(); ++i) {
        Gene& gene = genes_[i];
        // A gene's probes are tried from its last line in the table back to its first.
        std::reverse(gene.probes.begin(), gene.probes.end());
        // Nothing passed and every probe is left, so Current() yields probes[0], the table's last
        // line of the gene.
        gene.state = {false, static_cast<int32_t>(gene.probes.size())};
        gene.lastLoop = 0;
        // The existing key still views the same first record, so this only replaces the stored
        // position.
        byName_[gene.probes.back()->gene] = i;
    }
}

}  // namespace pembrask
