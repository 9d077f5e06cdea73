/*
 * Turns one query's parsed blastn results into the checker's input, takes out the alignments the
 * checker names, and runs the check with subject bases read from the database. Read() numbers
 * alignments hit by hit, then alignment by alignment, and TakeOut() counts the same way, so the
 * hits must keep their order between the two calls.
 */
#include "FastPathReport.h"

#include <algorithm>

namespace blastall {

FastPathReport::Query FastPathReport::Read(const QueryResult& result, const std::string& sequence) {
    Query q;
    q.query.sequence = sequence;
    // Masked intervals are inclusive and clipped to the sequence: (3, 5) on a 4-base query turns
    // only index 3 into N.
    for (const auto& [from, to] : result.masked) {
        for (int64_t i = from; i <= to && i < static_cast<int64_t>(sequence.size()); ++i) {
            q.query.sequence[static_cast<size_t>(i)] = 'N';
        }
    }
    q.query.effectiveSpace = result.effectiveSpace;
    q.query.lambda = result.lambda;
    q.query.kappa = result.kappa;
    for (const Hit& hit : result.hits) {
        const int64_t oid =
            hit.definitions.empty()
                ? -1
                : pembrask::blastdb::DatabaseSequences::OrdinalId(hit.definitions.front().id);
        // One hit without an ordinal id marks the whole query, and Check() then sends it alone
        // without reading any bases.
        if (oid < 0) q.subjectsByOrdinalId = false;
        for (const Hsp& h : hit.hsps) {
            // 1-based inclusive subject coordinates become 0-based half-open on either strand:
            // hitFrom 10 and hitTo 4 give start 3 and end 10.
            q.hsps.push_back({std::to_string(oid), hit.length, std::min(h.hitFrom, h.hitTo) - 1,
                              std::max(h.hitFrom, h.hitTo), h.gaps, h.queryFrom - 1, h.queryTo,
                              h.minusStrand, h.score});
        }
    }
    return q;
}

void FastPathReport::TakeOut(QueryResult& result, const std::vector<size_t>& alignments) {
    size_t k = 0;
    for (Hit& hit : result.hits) {
        std::vector<Hsp> kept;
        for (Hsp& h : hit.hsps) {
            // k counts every alignment, kept or not, so the numbers match Read(); binary_search
            // needs `alignments` sorted ascending.
            if (!std::binary_search(alignments.begin(), alignments.end(), k++)) {
                kept.push_back(std::move(h));
            }
        }
        hit.hsps = std::move(kept);
    }
    auto& hits = result.hits;
    hits.erase(std::remove_if(hits.begin(), hits.end(), [](const Hit& h) { return h.hsps.empty(); }),
               hits.end());
}

FastPathVerdict FastPathReport::Check(const FastPathChecker& checker, const Query& query,
                                      pembrask::blastdb::DatabaseSequences& database) {
    if (!query.subjectsByOrdinalId) {
        return {true, "a hit names its subject by accession; its bases are not read by id", {}};
    }
    std::vector<SubjectWindow> windows;
    for (const SubjectRange& r : checker.NeededBases(query.query, query.hsps)) {
        windows.push_back(
            {r.subject, r.start, database.Bases(std::stoll(r.subject), r.start, r.end), true});
    }
    return checker.Check(query.query, query.hsps, windows);
}

}  // namespace blastall
