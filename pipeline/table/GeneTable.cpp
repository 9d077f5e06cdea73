#include "pipeline/table/GeneTable.h"

#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

namespace {

// From this many probes on, a gene's probes are found by sequence through its index.
constexpr int32_t kIndexedFrom = 16;

// The probe of the gene with that sequence, or null; the one added last when there are two.
ProbeEntry* FindProbe(const GeneEntry& gene, const std::string& sequence) {
    if (!gene.bySequence.empty()) {
        const auto found = gene.bySequence.find(sequence);
        return found == gene.bySequence.end() ? nullptr : found->second;
    }
    for (ProbeEntry* probe = gene.probes; probe; probe = probe->next) {
        if (probe->record->sequence == sequence) return probe;
    }
    return nullptr;
}

}  // namespace

int32_t GeneHash(const std::string& name) {
    int32_t h = 0;
    for (unsigned char byte : name) h = (h * 16 + byte) % kBucketCount;
    return h;
}

GeneTable::~GeneTable() {
    Clear();
}

std::vector<std::vector<ProbeRecord*>> GeneTable::ProbesByGene() const {
    std::vector<std::vector<ProbeRecord*>> genes;
    for (GeneEntry* const bucket : buckets_) {
        for (const GeneEntry* gene = bucket; gene; gene = gene->next) {
            std::vector<ProbeRecord*> probes;
            for (const ProbeEntry* probe = gene->probes; probe; probe = probe->next) {
                probes.push_back(probe->record);
            }
            genes.push_back(std::move(probes));
        }
    }
    return genes;
}

GeneEntry* GeneTable::FindGene(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

void GeneTable::Clear() {
    for (GeneEntry*& head : buckets_) {
        while (GeneEntry* gene = head) {
            head = gene->next;
            FreeProbes(gene);
            delete gene;
        }
    }
    while (QueueEntry* entry = queueHead_) {
        queueHead_ = entry->next;
        delete entry;
    }
    queueCount_ = 0;
    genesCreated_ = 0;
    byName_.clear();
}

ProbeEntry* GeneTable::InsertProbe(ProbeRecord& record, ProbeEntry** earlier) {
    if (GeneEntry* gene = FindGene(record.gene)) {
        // The same probe twice: the first is kept.
        if (ProbeEntry* known = FindProbe(*gene, record.sequence)) {
            if (earlier) *earlier = known;
            return nullptr;
        }
        return AddProbe(gene, record);
    }
    GeneEntry* gene = NewGene(buckets_[GeneHash(record.gene)], record);
    ++genesCreated_;
    return gene->probes;
}

ProbeEntry* GeneTable::AddProbe(GeneEntry* gene, ProbeRecord& record) {
    auto* probe = new ProbeEntry;
    probe->record = &record;
    probe->next = gene->probes;
    ++gene->probeCount;
    gene->probes = probe;
    // A record never moves and its sequence never changes, so the views stay valid.
    if (!gene->bySequence.empty()) {
        gene->bySequence.insert_or_assign(record.sequence, probe);
    } else if (gene->probeCount >= kIndexedFrom) {
        for (ProbeEntry* p = gene->probes; p; p = p->next) {
            gene->bySequence.emplace(p->record->sequence, p);
        }
    }
    return probe;
}

GeneEntry* GeneTable::NewGene(GeneEntry*& bucket, ProbeRecord& record) {
    auto* gene = new GeneEntry;
    gene->next = bucket;
    if (bucket) bucket->previous = gene;
    gene->name = record.gene;
    AddProbe(gene, record);
    bucket = gene;
    byName_.emplace(gene->name, gene);
    return gene;
}

void GeneTable::BuildQueue() {
    // Whatever an earlier run left queued was freed by Clear() before this table was filled.
    queueHead_ = nullptr;
    queueCount_ = 0;
    for (GeneEntry* head : buckets_) {
        for (GeneEntry* gene = head; gene; gene = gene->next) EnqueueGene(gene, gene->probes);
    }
}

QueueEntry* GeneTable::EnqueueGene(GeneEntry* gene, ProbeEntry* probe) {
    auto* entry = new QueueEntry;
    entry->currentProbe = probe;
    entry->gene = gene;
    entry->next = queueHead_;
    if (queueHead_) queueHead_->prev = entry;
    queueHead_ = entry;
    ++queueCount_;
    gene->queueEntry = entry;
    return entry;
}

void GeneTable::PopProbe(GeneEntry*& gene) {
    ProbeEntry* taken = gene->probes;
    gene->probes = taken->next;
    --gene->probeCount;
    const auto indexed = gene->bySequence.find(taken->record->sequence);
    if (indexed != gene->bySequence.end() && indexed->second == taken) {
        gene->bySequence.erase(indexed);
    }
    if (!gene->probes) RemoveGene(gene);
    delete taken;
}

void GeneTable::AdvanceGene(GeneEntry*& gene) {
    PopProbe(gene);
    if (gene) gene->queueEntry->currentProbe = gene->probes;
}

void GeneTable::RemoveGene(GeneEntry*& gene) {
    FreeProbes(gene);
    byName_.erase(gene->name);
    if (gene->previous) {
        gene->previous->next = gene->next;
    } else {
        buckets_[GeneHash(gene->name)] = gene->next;
    }
    if (gene->next) gene->next->previous = gene->previous;
    UnlinkQueueEntry(gene->queueEntry);
    delete gene;
    gene = nullptr;
}

void GeneTable::FreeProbes(GeneEntry* gene) {
    while (ProbeEntry* probe = gene->probes) {
        gene->probes = probe->next;
        delete probe;
    }
    gene->bySequence.clear();
    gene->probeCount = 0;
}

void GeneTable::UnlinkQueueEntry(QueueEntry*& entry) {
    if (!entry) return;
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        queueHead_ = entry->next;
    }
    if (entry->next) entry->next->prev = entry->prev;
    --queueCount_;
    delete entry;
}

}  // namespace pembrask
