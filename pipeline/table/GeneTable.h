#pragma once

// The gene table and the work queue.
//
// Every candidate probe of a run, grouped by gene: a fixed hash table of 700 buckets keyed by
// the gene name, each bucket heading a chain of genes, each gene heading a list of its probes
// (the probe read last first), each probe naming its record, which holds its table line. Beside it
// the work queue: one entry per gene still to be checked, naming the probe to try next. A finished
// gene leaves table and queue at once, so both are empty when a run completes.
//
// Locking: preparation fills the table on the controlling thread before any job exists.
// During a run, jobs call AdvanceGene and RemoveGene from worker threads while the controller
// walks the queue; those calls, the counters and the passed flags are serialised by
// TableLock(), which the callers hold. The table's own operations take no lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include <string_view>
#include <unordered_map>

namespace pembrask {

struct ProbeRecord;
struct QueueEntry;

struct ProbeEntry {
    ProbeRecord* record = nullptr;  // the probe's line and what became of it; outlives the entry
    ProbeEntry* next = nullptr;
};

struct GeneEntry {
    uint8_t passed = 0;  // some probe of the gene has passed in this run
    // Searches of the gene's probes so far, up to its last judged probe: the loop of that
    // probe, which the gene's next probe goes on from.
    int32_t attempts = 0;
    QueueEntry* queueEntry = nullptr;
    std::string name;
    ProbeEntry* probes = nullptr;  // the probe added last first
    int32_t probeCount = 0;
    GeneEntry* next = nullptr;      // next gene of the same bucket
    GeneEntry* previous = nullptr;  // the gene before it in its bucket, for a quick unlink
    // Its probes by sequence (views of their own sequences) once it has many, so that a
    // repeated probe is found at once: a tiling table may give one chromosome a million
    // probes. Empty for a gene of a few, whose list is searched instead.
    std::unordered_map<std::string_view, ProbeEntry*> bySequence;
};

struct QueueEntry {
    QueueEntry* prev = nullptr;
    ProbeEntry* currentProbe = nullptr;  // always the head of the gene's probe list
    GeneEntry* gene = nullptr;
    QueueEntry* next = nullptr;
};

constexpr int kBucketCount = 700;

// The bucket of a gene name: h = (h * 16 + byte) mod 700 over its bytes.
int32_t GeneHash(const std::string& name);

class GeneTable {
public:
    GeneTable() = default;
    GeneTable(const GeneTable&) = delete;
    GeneTable& operator=(const GeneTable&) = delete;
    ~GeneTable();

    // Frees every gene, probe and queue entry: what a stopped run left behind.
    void Clear();

    // Adds the probe of a record under its gene and returns its entry. A sequence the gene
    // already holds is dropped: null is returned, and earlier, when given, points at the
    // entry the gene has. The record must stay where it is while the table holds it.
    ProbeEntry* InsertProbe(ProbeRecord& record, ProbeEntry** earlier = nullptr);

    // Queues every gene, its first probe the one to try first.
    void BuildQueue();

    QueueEntry* EnqueueGene(GeneEntry* gene, ProbeEntry* probe);
    // The gene's head probe is dropped; the gene goes when it was its last.
    void PopProbe(GeneEntry*& gene);
    // PopProbe, and the gene's queue entry moves on to its next probe.
    void AdvanceGene(GeneEntry*& gene);
    // The gene leaves table and queue with all its probes; gene becomes null.
    void RemoveGene(GeneEntry*& gene);
    void FreeProbes(GeneEntry* gene);
    void UnlinkQueueEntry(QueueEntry*& entry);

    GeneEntry* Bucket(int index) const { return buckets_[index]; }
    // Each gene still in the table with its probes in the order a run tries them, the genes
    // in the order of the table's buckets.
    std::vector<std::vector<ProbeRecord*>> ProbesByGene() const;
    // The gene of that name still in the table, or null.
    GeneEntry* FindGene(const std::string& name) const;
    int32_t GenesCreated() const { return genesCreated_; }
    void ResetGenesCreated() { genesCreated_ = 0; }
    QueueEntry* QueueHead() const { return queueHead_; }
    int32_t QueueCount() const { return queueCount_; }

    // Held by whoever changes the table, the queue, the gene counters or a passed flag while
    // a run is in progress, and by the controller while it reads them.
    std::mutex& TableLock() { return tableLock_; }

private:
    ProbeEntry* AddProbe(GeneEntry* gene, ProbeRecord& record);
    GeneEntry* NewGene(GeneEntry*& bucket, ProbeRecord& record);

    GeneEntry* buckets_[kBucketCount] = {};
    int32_t genesCreated_ = 0;
    QueueEntry* queueHead_ = nullptr;
    int32_t queueCount_ = 0;
    std::mutex tableLock_;
    // The genes by name: 700 buckets hold chains of hundreds of genes once a table has
    // hundreds of thousands, too long to walk for every probe line.
    std::unordered_map<std::string_view, GeneEntry*> byName_;
};

}  // namespace pembrask
