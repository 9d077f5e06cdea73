#pragma once

// The gene table: every candidate probe of a run, grouped by gene, each gene a plain value
// holding its name, its probes in the order a run tries them (pointers to their records,
// which hold their table lines) and how far it has come. The genes stand in the search order
// (SearchOrder below). A gene is queued until the gene rule (GeneRule.h) says it is done, so
// no gene is queued once a run completes.
//
// Preparation fills the table on the controlling thread before any job exists and then puts
// it in the search order (Order). From then on no gene is added, removed or moved: a Gene&
// stays valid for as long as the table is not cleared, and only a gene's own state and
// last loop change. Only the run's controlling thread reads or changes a gene: the jobs that
// search and judge on threads of their own leave every gene alone. So the table takes no lock,
// and needs none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pipeline/table/GeneRule.h"

namespace pembrask {

struct ProbeRecord;

struct Gene {
    std::string name;
    // Its probes in the order a run tries them: the table's last line of the gene first.
    std::vector<ProbeRecord*> probes;
    // Passed or not, and the probes left to judge; a gene is queued while some are left.
    GeneState state;
    // Searches of the gene's probes so far, up to its last judged probe: the loop of that
    // probe, which the gene's next probe goes on from.
    int32_t lastLoop = 0;

    bool Queued() const { return !state.Done(); }
    // The probe a run tries next; only while the gene is queued.
    ProbeRecord* Current() const { return probes[probes.size() - state.probesLeft]; }
};

// The bucket of a gene name in the search order: h = (h * 16 + byte) mod 700 over its bytes.
int32_t GeneHash(const std::string& name);

// The search order: the order in which a run takes its genes, in each loop and when it
// searches ahead, and so the order of their searches and of the lines they add to the output
// files. The genes by bucket (GeneHash), the highest bucket first, and the genes of one bucket
// in the order of their first lines in the table. It is the order runs have always taken genes
// in (a hash table of 700 buckets, queued from its last bucket back), kept so that a table
// gives the same output files, line for line, as it always has.
// names: the genes in the order of their first lines. Returns their positions in that list,
// in the search order.
std::vector<size_t> SearchOrder(const std::vector<std::string>& names);

class GeneTable {
public:
    GeneTable() = default;
    GeneTable(const GeneTable&) = delete;
    GeneTable& operator=(const GeneTable&) = delete;

    // Empties the table: what a stopped run left behind goes.
    void Clear();

    // Adds the probe of a record under its gene, a new gene when the table has none of its
    // name: true. A sequence the gene holds already is dropped: false, and earlier, when
    // given, names the record that has it. The record must stay where it is while the table
    // holds it. Only before Order.
    bool InsertProbe(ProbeRecord& record, const ProbeRecord** earlier = nullptr);

    // Once every probe is in: puts the genes in the search order, each gene's probes in the
    // order a run tries them, and queues every gene at its first probe.
    void Order();

    // Every gene, in the search order once ordered, also those that are done.
    const std::vector<Gene>& Genes() const { return genes_; }
    std::vector<Gene>& Genes() { return genes_; }
    // The gene of that name, or null.
    Gene* FindGene(const std::string& name);
    // Genes still queued.
    int32_t QueueCount() const;

private:
    std::vector<Gene> genes_;
    // The genes by name, the names seen in their first probes' records, which never move.
    std::unordered_map<std::string_view, size_t> byName_;
    // While the table is filled: a gene's probes by sequence once it has many, so that a
    // repeated probe is found at once (a tiling table may give one chromosome a million
    // probes). Empty for a gene of a few, whose list is searched instead.
    std::vector<std::unordered_map<std::string_view, const ProbeRecord*>> bySequence_;
};

}  // namespace pembrask
