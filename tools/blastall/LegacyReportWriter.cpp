/*
 * Builds the text of legacy pairwise reports from SearchResults. Write joins one WriteQuery per
 * query. Each query's report is its Header, Hits and Footer, in that order, each put together from
 * the legacy formatting functions. The writer's only state is the two limits on summary lines and
 * alignment sections, which only Hits reads. Footer repeats the database summary and prints the
 * query's Karlin-Altschul values and lengths.
 */
#include "LegacyReportWriter.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "LegacyFormat.h"

namespace blastall {

namespace {

// The layout is that of the last legacy releases; the bracket names the engine that ran.
std::string ProgramLine(const SearchResults& r) {
    std::string engine = r.engineVersion;
    // Leading "BLASTN " is stripped, so an engine string "BLASTN X" shows as "[BLAST+ X]". An
    // empty string shows "blastn".
    if (engine.compare(0, 7, "BLASTN ") == 0) engine.erase(0, 7);
    return "BLASTN 2.2.26 [BLAST+ " + (engine.empty() ? std::string("blastn") : engine) + "]\n";
}

const char* const kReference =
    "Reference: Altschul, Stephen F., Thomas L. Madden, Alejandro A. Schaffer, \n"
    "Jinghui Zhang, Zheng Zhang, Webb Miller, and David J. Lipman (1997), \n"
    "\"Gapped BLAST and PSI-BLAST: a new generation of protein database search\n"
    "programs\",  Nucleic Acids Res. 25:3389-3402.\n";

// Every line gets its own '\n', the last included.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::string KarlinLine(double lambda, double kappa, double entropy) {
    char buf[128];
    // "%#8.3g" keeps three significant digits with trailing zeros, in eight characters: 1.37 gives
    // "    1.37" and 0.1 gives "   0.100". A blank precedes the line end.
    std::snprintf(buf, sizeof buf, "%#8.3g %#8.3g %#8.3g \n", lambda, kappa, entropy);
    return buf;
}

}  // namespace

std::string LegacyReportWriter::Write(const SearchResults& results) const {
    std::string out;
    for (const QueryResult& q : results.queries) out += WriteQuery(results, q);
    return out;
}

std::string LegacyReportWriter::WriteQuery(const SearchResults& search,
                                           const QueryResult& query) const {
    return Header(search, query) + Hits(query) + Footer(search, query);
}

std::string LegacyReportWriter::Header(const SearchResults& search,
                                       const QueryResult& query) const {
    // The program line ends in '\n', so the added "\n\n" leaves two empty lines before the
    // reference.
    std::string out = ProgramLine(search) + "\n\n" + kReference + "\n";
    // A bare sequence has no title: the line is "Query= " and nothing more.
    out += query.title.empty() ? std::string("Query= \n")
                               : JoinLines(legacy::Wrap(query.title, "Query= ", 63, "", 70));
    out += "         (" + legacy::WithCommas(query.length) + " letters)\n\n";
    // Wrap always returns at least one line, so back() is valid; the database title's last line
    // gets a trailing blank.
    auto db = legacy::Wrap(search.database.title, "Database: ", 60, "", 70);
    db.back() += " ";
    out += JoinLines(db);
    out += "           " + legacy::WithCommas(search.database.sequences) + " sequences; " +
           legacy::WithCommas(search.database.letters) + " total letters\n\n";
    out += "Searching" + std::string(50, '.') + "done\n";
    return out;
}

std::string LegacyReportWriter::Hits(const QueryResult& query) const {
    // The no-hits message is used both when there are no hits and when both limits are zero.
    if (query.hits.empty() || descriptions_ + alignments_ == 0) {
        return "\n ***** No hits found ******\n\n\n";
    }
    std::string out = "\n\n\n";
    // The summary table appears only when descriptions are wanted, and lists at most that many
    // hits.
    if (descriptions_ > 0) {
        out += std::string(65, ' ') + "Score    E\n";
        out += "Sequences producing significant alignments:" + std::string(22, ' ') +
               "(bits) Value\n\n";
        for (size_t i = 0; i < query.hits.size() && i < static_cast<size_t>(descriptions_); ++i) {
            out += legacy::SummaryLine(query.hits[i]) + "\n";
        }
        out += "\n";
    }
    // A query's alignments share few scores: each score line is formatted once.
    std::map<std::tuple<int64_t, double, double>, std::string> scoreLines;
    // When the query has masked ranges, each HSP is copied into this buffer and masked there,
    // since the query's own hits are const. h then points at the copy until the next HSP
    // overwrites it.
    Hsp masked;
    for (size_t i = 0; i < query.hits.size() && i < static_cast<size_t>(alignments_); ++i) {
        const Hit& hit = query.hits[i];
        // The indent follows the number width of the hit's first HSP, so every printed hit needs
        // at least one HSP.
        out += JoinLines(legacy::DefinitionLines(hit, legacy::NumberWidth(hit.hsps.front())));
        out += "          Length = " + std::to_string(hit.length) + "\n\n";
        for (size_t k = 0; k < hit.hsps.size(); ++k) {
            const Hsp* h = &hit.hsps[k];
            if (!query.masked.empty()) {
                masked = *h;
                legacy::MaskQuery(masked, query.masked);
                h = &masked;
            }
            // Alignments of the same hit are separated by one empty line.
            if (k > 0) out += "\n";
            auto line = scoreLines.find({h->score, h->bitScore, h->evalue});
            if (line == scoreLines.end()) {
                line = scoreLines.emplace(std::make_tuple(h->score, h->bitScore, h->evalue),
                                          legacy::ScoreLine(*h))
                           .first;
            }
            out += line->second;
            out += '\n';
            out += legacy::IdentitiesLine(*h);
            out += '\n';
            out += legacy::StrandLine(*h);
            out += "\n\n";
            out += legacy::AlignmentBlocks(*h);
            out += '\n';
        }
    }
    return out;
}

std::string LegacyReportWriter::Footer(const SearchResults& search,
                                       const QueryResult& query) const {
    const DatabaseSummary& db = search.database;
    // Here continuation lines of the database title are indented two blanks, and the first line
    // holds 58 characters after "  Database: ".
    std::string out = JoinLines(legacy::Wrap(db.title, "  Database: ", 58, "  ", 70));
    if (!db.date.empty()) out += "    Posted date:  " + db.date + "\n";
    out += "  Number of letters in database: " + legacy::WithCommas(db.letters) + "\n";
    out += "  Number of sequences in database:  " + legacy::WithCommas(db.sequences) + "\n";
    out += "  \n";
    // BLAST+ reports one set of Karlin-Altschul values; for blastn's scores and gap costs
    // the ungapped and gapped sets coincide, so both blocks show it.
    out += "Lambda     K      H\n" + KarlinLine(query.lambda, query.kappa, query.entropy) + "\n";
    out += "Gapped\nLambda     K      H\n" + KarlinLine(query.lambda, query.kappa, query.entropy) +
           "\n\n";
    const SearchParameters& p = search.parameters;
    out += "Matrix: blastn matrix:" + std::to_string(p.reward) + " " + std::to_string(p.penalty) +
           "\n";
    out += "Gap Penalties: Existence: " + std::to_string(p.gapOpen) +
           ", Extension: " + std::to_string(p.gapExtend) + "\n";
    out += "Number of Sequences: " + std::to_string(db.sequences) + "\n";
    out += "Length of query: " + std::to_string(query.length) + "\n";
    out += "Length of database: " + legacy::WithCommas(db.letters) + "\n";
    out += "Length adjustment: " + std::to_string(query.hspLengthAdjustment) + "\n";
    // A query of 500 letters with an adjustment of 20 gives 480.
    out +=
        "Effective length of query: " + std::to_string(query.length - query.hspLengthAdjustment) +
        "\n";
    // Each sequence loses the adjustment: 1,000,000 letters in 100 sequences with an adjustment of
    // 20 give "998,000".
    out += "Effective length of database: " +
           legacy::WithCommas(db.letters - db.sequences * query.hspLengthAdjustment) + "\n";
    char space[64];
    // "%.0f" prints the search space as a whole number without exponent; the same text fills both
    // lines.
    std::snprintf(space, sizeof space, "%.0f", query.effectiveSpace);
    out += std::string("Effective search space: ") + space + "\n";
    out += std::string("Effective search space used: ") + space + "\n";
    return out;
}

}  // namespace blastall
