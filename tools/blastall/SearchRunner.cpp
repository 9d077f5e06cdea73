/*
 * Runs blastn over query records in chunks of recordsPerCall_, one blastn call per chunk with
 * BATCH_SIZE=1, and passes each query result that BlastJsonReader::Read yields to a handler. Run
 * numbers all records, searches them through SearchAlone, and writes each result's legacy report
 * after setting the database title and date to those read from the database header. SearchCall
 * hands the chunk's records to blastn and takes its JSON through two memory files, then reads that
 * JSON once blastn returns. It requires exactly one reported search per record of the chunk, in
 * order.
 */
#include "SearchRunner.h"

#include <algorithm>
#include <fstream>
#include <numeric>

#include "BlastJsonReader.h"
#include "BlastnCall.h"
#include "LegacyReportWriter.h"
#include "MemoryFile.h"
#include "blastdb/DatabaseHeader.h"

namespace blastall {

void SearchRunner::Run(const std::vector<QueryRecord>& records, std::ostream& report) const {
    if (records.empty()) throw SearchError("the query file holds no sequence", 1);
    DatabaseSummary database;
    pembrask::blastdb::DatabaseHeader::Describe(options_.database, database);
    const LegacyReportWriter writer(options_.descriptions, options_.alignments);
    // Run searches every record, so `which` is simply 0 to n-1.
    std::vector<size_t> all(records.size());
    std::iota(all.begin(), all.end(), size_t{0});
    SearchAlone(records, all, [&](size_t, const SearchResults& search, QueryResult& query) {
        SearchResults context = search;
        context.database.title = database.title;
        context.database.date = database.date;
        report << writer.WriteQuery(context, query);
        if (!report) throw SearchError("cannot write the report", 1);
    });
}

void SearchRunner::SearchAlone(const std::vector<QueryRecord>& records,
                               const std::vector<size_t>& which,
                               const QueryHandler& onQuery) const {
    // E.g. 2500 records at 1000 per call give calls of 1000, 1000 and 500 records.
    for (size_t first = 0; first < which.size(); first += recordsPerCall_) {
        SearchCall(records, which, first, std::min(recordsPerCall_, which.size() - first), onQuery);
    }
}

void SearchRunner::SearchCall(const std::vector<QueryRecord>& records,
                              const std::vector<size_t>& which, size_t first, size_t count,
                              const QueryHandler& onQuery) const {
    const MemoryFile queries("blastall-queries");
    std::string text;
    for (size_t i = first; i < first + count; ++i) text += records[which[i]].text;
    queries.Write(text);
    // The concatenated query text is released before blastn runs.
    text = std::string();
    const MemoryFile json("blastall-json");
    const std::string errors =
        BlastnCall::Run(blastn_, options_.BlastnArguments(), {"BATCH_SIZE=1"}, queries, json);

    std::ifstream in(json.Path(), std::ios::binary);
    size_t next = first;
    const auto handle = [&](const SearchResults& search, QueryResult& query) {
        if (next == first + count) {
            throw SearchError("blastn reported more searches than the query file has records", 1);
        }
        // BLAST+ splits the title line into an id and the rest; legacy shows the line as typed.
        const size_t record = which[next++];
        BlastnCall::PassOnWarnings(BlastnCall::MessageWarning(query.message));
        query.title = records[record].title;
        onQuery(record, search, query);
    };
    try {
        BlastJsonReader::Read(in, handle);
    } catch (const SearchError&) {
        throw;
    } catch (const std::runtime_error& e) {
        const std::string why = BlastnCall::FirstErrorLine(errors);
        throw SearchError(why.empty() ? e.what() : why, 1);
    }
    if (next != first + count) {
        throw SearchError("blastn reported " + std::to_string(next - first) + " searches for " +
                              std::to_string(count) + " query records",
                          1);
    }
}

}  // namespace blastall
