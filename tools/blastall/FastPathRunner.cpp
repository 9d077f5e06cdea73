/*
 * Runs the fast path in groups of records. For each record, Eligibility() may send it alone at
 * once. SearchConcatenated() then runs one tabular blastn per chunk of the rest, Assemble() builds
 * each query's report from the rows with locally computed statistics and database titles, and
 * Check() puts the result to the checker. Each step may mark a query alone in its Query, and later
 * steps skip it. RunGroup() searches every query marked alone in one call and writes all reports
 * in record order. Only Open() builds a runner, because the database readers and statistics are
 * set up there.
 */
#include "FastPathRunner.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "BlastnCall.h"
#include "FastPathGuard.h"
#include "FastPathReport.h"
#include "LegacyReportWriter.h"
#include "MemoryFile.h"
#include "base/DustMask.h"
#include "blastdb/BlastnMemory.h"
#include "blastdb/DatabaseHeader.h"

namespace blastall {

// Per-record state that the steps of one group pass along; RunGroup uses `alone` to choose between
// the search-alone report and the one assembled here.
struct FastPathRunner::Query {
    size_t record = 0;
    bool alone = false;    // searched alone, not taken from the concatenated search
    bool flagged = false;  // alone after the concatenated search
    bool trimmed = false;  // an alignment the neighbour made taken out
    std::string why;
    std::string sequence;
    // As blastn searches it: N where its low-complexity filter masks a base.
    std::string searched;
    std::vector<std::pair<int64_t, int64_t>> masked;  // 0-based, inclusive
    QueryStatistics statistics;
    QueryResult result;
    FastPathReport::Query forChecker;

    // The first reason wins: a query already alone keeps its reason and its flagged state, which
    // decides whether the tally counts it as flagged or as ineligible.
    void SendAlone(std::string reason, bool afterConcatenated) {
        if (alone) return;
        alone = true;
        flagged = afterConcatenated;
        why = std::move(reason);
    }
};

namespace {

// The sequence of a record as blastn reads it, when it holds nothing but upper-case A, C, G
// and T on the lines after the title; false otherwise (blastn drops or converts some other
// characters, which the fast path leaves to the search alone).
bool PlainSequence(const QueryRecord& record, std::string& sequence) {
    const std::string& text = record.text;
    size_t pos = 0;
    // A leading title line is skipped; a title with no newline leaves no sequence, so the record
    // goes alone.
    if (!text.empty() && text[0] == '>') {
        pos = text.find('\n');
        if (pos == std::string::npos) return false;
        ++pos;
    }
    sequence.clear();
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == 'A' || c == 'C' || c == 'G' || c == 'T') {
            sequence.push_back(c);
        } else if (c != '\n' && c != '\r') {
            return false;
        }
    }
    // A record with no bases, such as a title alone, also goes alone.
    return !sequence.empty();
}

}  // namespace

FastPathRunner::FastPathRunner(const std::string& blastn, const LegacyOptions& options,
                               std::string engineVersion, size_t recordsPerCall)
    : blastn_(blastn),
      options_(options),
      recordsPerCall_(recordsPerCall),
      alone_(blastn, options),
      checker_(FastPathGuard::SearchFor(options)) {
    context_.engineVersion = std::move(engineVersion);
    // Every concatenated report shares this context: the engine version given and the gap costs as
    // the options resolve them.
    context_.parameters = {options.reward, options.penalty, options.EffectiveGapOpen(),
                           options.EffectiveGapExtend()};
}

std::unique_ptr<FastPathRunner> FastPathRunner::Open(const std::string& blastn,
                                                     const LegacyOptions& options,
                                                     std::string engineVersion,
                                                     std::string& refusal, size_t recordsPerCall) {
    std::unique_ptr<FastPathRunner> runner(
        new FastPathRunner(blastn, options, std::move(engineVersion), recordsPerCall));
    // A database that fails to open refuses the fast path rather than failing the run.
    try {
        runner->sequences_ =
            std::make_unique<pembrask::blastdb::DatabaseSequences>(options.database);
        runner->deflines_ = std::make_unique<pembrask::blastdb::DatabaseDeflines>(options.database);
    } catch (const std::exception& e) {
        refusal = std::string("the database's files cannot be read here: ") + e.what();
        return nullptr;
    }
    // Assemble names every hit by a gnl|BL_ORD_ID| ordinal id found by title, which matches the
    // search alone only for a database without ids of its own.
    if (!runner->deflines_->OrdinalIdsOnly()) {
        refusal = "the database names its sequences by their own ids (made with -parse_seqids)";
        return nullptr;
    }
    DatabaseSummary& db = runner->context_.database;
    pembrask::blastdb::DatabaseHeader::Describe(options.database, db);
    db.sequences = runner->sequences_->Count();
    db.letters = runner->sequences_->Letters();
    // Zero asks for as many records per call as the database's letter count allows in blastn's
    // memory.
    if (runner->recordsPerCall_ == 0) {
        runner->recordsPerCall_ = static_cast<size_t>(
            pembrask::blastdb::ConcatenatedQueriesPerCall(runner->sequences_->Letters()));
    }
    // The statistics depend on the database's letters and sequence count, so they are built only
    // once those are read.
    runner->statistics_ = std::make_unique<SearchStatistics>(options.reward, options.penalty,
                                                             db.letters, db.sequences);
    refusal.clear();
    return runner;
}

FastPathRunner::Tally FastPathRunner::Run(const std::vector<QueryRecord>& records,
                                          std::ostream& report, const AloneHandler& onAlone) const {
    if (records.empty()) throw SearchError("the query file holds no sequence", 1);
    Tally tally;
    // A group is at least kRecordsPerGroup records and never smaller than one call:
    // recordsPerCall_ 100 gives groups of 5000 (50 calls), while 8000 gives groups of 8000.
    const size_t group = std::max(recordsPerCall_, kRecordsPerGroup);
    for (size_t first = 0; first < records.size(); first += group) {
        RunGroup(records, first, std::min(group, records.size() - first), report, tally, onAlone);
    }
    return tally;
}

void FastPathRunner::Eligibility(const QueryRecord& record, Query& q) const {
    if (!PlainSequence(record, q.sequence)) {
        return q.SendAlone("it holds letters other than upper-case A, C, G and T", false);
    }
    q.searched = q.sequence;
    if (options_.Dust()) {
        // The filter replayed as blastn runs it, over each whole query with a masker of its
        // own: the checker and the statistics see the query as blastn searches it, and the
        // report shows the masked letters as the query's own search does.
        pembrask::DustNBits nBits;
        // Inclusive last index; the sequence is never empty here, so it is at least 0.
        const int32_t last = static_cast<int32_t>(q.sequence.size()) - 1;
        for (const pembrask::DustInterval& i :
             pembrask::SymmetricDust(q.sequence, 0, last, pembrask::kDustLevel,
                                     pembrask::kDustWindow, pembrask::kDustLinker, nBits)) {
            q.masked.emplace_back(i.first, i.last);
            // Interval ends are inclusive, hence the + 1.
            std::fill(q.searched.begin() + i.first, q.searched.begin() + i.last + 1, 'N');
        }
        if (!q.masked.empty() && options_.MasksSeedsOnly()) {
            return q.SendAlone("DUST masks part of it for the seeds only", false);
        }
        if (q.searched.find_first_not_of('N') == std::string::npos) {
            return q.SendAlone("DUST masks all of it", false);
        }
    }
    // Queries whose statistics ForQuery cannot settle go alone before any search.
    if (!statistics_->ForQuery(q.searched, q.statistics)) {
        return q.SendAlone("its strands' statistics could be reported differently", false);
    }
}

void FastPathRunner::RunGroup(const std::vector<QueryRecord>& records, size_t first, size_t count,
                              std::ostream& report, Tally& tally,
                              const AloneHandler& onAlone) const {
    std::vector<Query> group(count);
    for (size_t i = 0; i < count; ++i) {
        group[i].record = first + i;
        Eligibility(records[first + i], group[i]);
    }
    // Calls of up to recordsPerCall_ records each; queries already alone are left out inside
    // SearchConcatenated.
    for (size_t at = 0; at < count; at += recordsPerCall_) {
        SearchConcatenated(group, at, std::min(recordsPerCall_, count - at));
    }

    // The rest alone, each with the engine, parameters and counts its own search reported.
    std::vector<size_t> alone;
    for (Query& q : group) {
        if (!q.alone) continue;
        alone.push_back(q.record);
        // Every query alone is counted once, as flagged when the concatenated search sent it and
        // as ineligible otherwise.
        ++(q.flagged ? tally.flagged : tally.ineligible);
        if (onAlone) onAlone(records[q.record].title, q.why);
    }
    std::map<size_t, std::pair<SearchResults, QueryResult>> aloneResults;
    // A single blastn run covers every query of the group that is alone, and the callback keeps
    // each result by record number.
    alone_.SearchAlone(records, alone,
                       [&](size_t record, const SearchResults& search, QueryResult& query) {
                           SearchResults context = search;
                           // The database title and date are the ones the fast path read, so both
                           // kinds of report show the same database line.
                           context.database.title = context_.database.title;
                           context.database.date = context_.database.date;
                           aloneResults[record] = {std::move(context), std::move(query)};
                       });

    const LegacyReportWriter writer(options_.descriptions, options_.alignments);
    // Reports go out in record order, each taken from the search alone or from the concatenated
    // search.
    for (Query& q : group) {
        ++tally.queries;
        if (q.alone) {
            // at() throws if the search alone returned nothing for a record it was given.
            const auto& [context, result] = aloneResults.at(q.record);
            report << writer.WriteQuery(context, result);
        } else {
            ++tally.concatenated;
            if (q.trimmed) ++tally.trimmed;
            q.result.title = records[q.record].title;
            report << writer.WriteQuery(context_, q.result);
        }
        // The stream is checked after every query, so a write failure stops the run at the first
        // report it hits.
        if (!report) throw SearchError("cannot write the report", 1);
    }
}

void FastPathRunner::SearchConcatenated(std::vector<Query>& group, size_t first,
                                        size_t count) const {
    // Only queries not yet alone are written, so the concatenated search's numbering can skip
    // group indexes.
    std::vector<size_t> searched;  // query n of the search is group[searched[n]]
    std::string text;
    for (size_t i = first; i < first + count; ++i) {
        if (group[i].alone) continue;
        // Each query's id encodes its position n in this search, and TabularReader reads n back
        // from blastn's rows.
        text += ">" + TabularReader::QueryId(searched.size()) + "\n" + group[i].sequence + "\n";
        searched.push_back(i);
    }
    // One query is searched alone anyway: the concatenated search of one is its own search,
    // but its report would have to be computed for nothing.
    if (searched.size() < 2) {
        for (const size_t i : searched) group[i].SendAlone("it is the only query left", false);
        return;
    }
    const MemoryFile queries("blastall-concatenated");
    queries.Write(text);
    // The query text is already in the memory file; this frees it before blastn runs.
    text = std::string();
    const MemoryFile output("blastall-tabular");
    try {
        BlastnCall::Run(blastn_, options_.BlastnArguments(TabularReader::kFormat), {}, queries,
                        output);
        std::ifstream in(output.Path(), std::ios::binary);
        std::vector<bool> seen(searched.size(), false);
        TabularReader::Read(in, [&](size_t n, std::vector<TabularRow>& rows) {
            // A query number outside this search fails the whole call, which the catch below turns
            // into searches alone.
            if (n >= searched.size()) throw std::runtime_error("blastn named an unknown query");
            seen[n] = true;
            // May mark the query alone; its rows are then dropped and Check() skips it.
            Assemble(group[searched[n]], rows);
        });
        for (size_t n = 0; n < searched.size(); ++n) {
            Query& q = group[searched[n]];
            // Its neighbours in the search, which a quick extension may read into.
            if (n > 0) q.forChecker.query.previous = group[searched[n - 1]].searched;
            if (n + 1 < searched.size()) q.forChecker.query.next = group[searched[n + 1]].searched;
            // A query with no rows still needs its statistics in its result and checker input, so
            // it is assembled with none.
            if (!seen[n]) {
                std::vector<TabularRow> none;
                Assemble(q, none);
            }
            Check(q);
        }
    } catch (const std::runtime_error& e) {
        // Whatever went wrong here, the search alone gives every report.
        for (const size_t i : searched) {
            group[i].SendAlone(std::string("the concatenated search failed: ") + e.what(), false);
        }
    }
}

void FastPathRunner::Assemble(Query& q, std::vector<TabularRow>& rows) const {
    QueryResult& r = q.result;
    const QueryStatistics& s = q.statistics;
    r.length = static_cast<int64_t>(q.sequence.size());
    r.masked = q.masked;
    // All statistics are taken from the plus strand, which Check() and ReportedScores compare with
    // the minus strand.
    r.hspLengthAdjustment = s.lengthAdjustment;
    r.effectiveSpace = static_cast<double>(s.effectiveSpace);
    r.lambda = s.plus.lambda;
    r.kappa = s.plus.kappa;
    r.entropy = s.plus.entropy;

    FastPathReport::Query& c = q.forChecker;
    c.query.sequence = q.searched;
    c.query.effectiveSpace = r.effectiveSpace;
    c.query.lambda = s.plus.lambda;
    c.query.kappa = s.plus.kappa;

    // Subjects already seen, keyed by title and length, which finds a subject whose alignments
    // reappear after another's.
    std::set<std::pair<std::string, int64_t>> subjects;
    // A query's alignments share few raw scores: each score's reported values once.
    struct Reported {
        bool same;
        double bits, evalue;
    };
    // Memoizes ReportedScores per raw score, so a query with 300 alignments sharing 12 scores
    // computes 12 times.
    std::unordered_map<int64_t, Reported> byScore;
    for (TabularRow& row : rows) {
        Hsp& h = row.hsp;
        auto known = byScore.find(h.score);
        if (known == byScore.end()) {
            Reported v{};
            v.same = SearchStatistics::ReportedScores(s, h.score, v.bits, v.evalue);
            known = byScore.emplace(h.score, v).first;
        }
        h.bitScore = known->second.bits;
        h.evalue = known->second.evalue;
        if (!known->second.same) {
            // One score whose strands could report different values sends the whole query alone.
            return q.SendAlone("its strands' e-values could differ in the report", true);
        }
        // A new hit starts whenever the title or length differs from the last hit, since rows of
        // one subject arrive together.
        const bool newHit = r.hits.empty() ||
                            r.hits.back().definitions.front().title != row.title ||
                            r.hits.back().length != row.subjectLength;
        if (newHit) {
            if (!subjects.emplace(row.title, row.subjectLength).second) {
                return q.SendAlone("the alignments of one subject are not together", true);
            }
            int64_t oid = -1;
            // The ordinal id is the only database sequence with this title and length: a second
            // match, or none, sends the query alone.
            for (const int64_t candidate : deflines_->WithTitle(row.title)) {
                if (sequences_->Length(candidate) != row.subjectLength) continue;
                if (oid >= 0) {
                    return q.SendAlone("two database sequences have the title of a subject", true);
                }
                oid = candidate;
            }
            if (oid < 0) return q.SendAlone("a subject's title is not in the database", true);
            Hit hit;
            hit.definitions.push_back({"gnl|BL_ORD_ID|" + std::to_string(oid), row.title});
            hit.length = row.subjectLength;
            r.hits.push_back(std::move(hit));
        }
        const std::string& id = r.hits.back().definitions.front().id;
        // The checker's subject is the ordinal id, the text after the last '|' of the hit id.
        c.hsps.push_back({id.substr(id.rfind('|') + 1), row.subjectLength,
                          std::min(h.hitFrom, h.hitTo) - 1, std::max(h.hitFrom, h.hitTo), h.gaps,
                          h.queryFrom - 1, h.queryTo, h.minusStrand, h.score});
        r.hits.back().hsps.push_back(std::move(h));
    }
}

void FastPathRunner::Check(Query& q) const {
    if (q.alone) return;
    // The checker's cutoffs come from the query's statistics, which blastn computes per
    // strand; both strands must give the same ones.
    FastPathQuery minus = q.forChecker.query;
    minus.lambda = q.statistics.minus.lambda;
    minus.kappa = q.statistics.minus.kappa;
    const auto plusCut = checker_.Cutoffs(q.forChecker.query);
    const auto minusCut = checker_.Cutoffs(minus);
    if (plusCut.cutoff != minusCut.cutoff || plusCut.reducedCutoff != minusCut.reducedCutoff ||
        plusCut.lowerXDropoff != minusCut.lowerXDropoff) {
        return q.SendAlone("its strands' cutoffs differ", true);
    }
    // Bases are read from sequences_, the database opened in Open().
    const FastPathVerdict v = FastPathReport::Check(checker_, q.forChecker, *sequences_);
    if (v.searchAlone) return q.SendAlone(v.reason, true);
    // Alignments the neighbour made: the search alone has all the others and not these. The
    // checker numbers them in the order of the hits and their alignments, as Assemble() built
    // them.
    if (v.extraAlignments.empty()) return;
    q.trimmed = true;
    FastPathReport::TakeOut(q.result, v.extraAlignments);
}

}  // namespace blastall
