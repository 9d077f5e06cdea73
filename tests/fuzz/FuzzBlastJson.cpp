// Reading blastn's JSON output of arbitrary text, by both readers, and writing the legacy
// report of whatever they read, so that the layout code meets odd values too. The input's
// length picks how many descriptions and alignments the report shows.

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/blastall/BlastJsonReader.h"
#include "tools/blastall/LegacyReportWriter.h"

using namespace pembrask::fuzz;
using blastall::BlastJsonReader;
using blastall::LegacyReportWriter;
using blastall::QueryResult;
using blastall::SearchResults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string json(AsText(data, size));

    static const int kLimits[][2] = {{500, 250}, {0, 250}, {500, 0}, {1, 1}};
    const LegacyReportWriter writer(kLimits[size % 4][0], kLimits[size % 4][1]);

    SearchResults whole;
    bool wholeRead = true;
    try {
        whole = BlastJsonReader::Read(json);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0', "refused without a message");
        wholeRead = false;
    }

    // The streaming reader hands over each search as it ends, before it knows whether the
    // rest of the document is sound: its searches up to a failure are those of a good
    // document's start.
    std::istringstream in(json);
    size_t searches = 0;
    std::string streamed;
    bool streamRead = true;
    try {
        BlastJsonReader::Read(in, [&](const SearchResults& search, QueryResult& query) {
            streamed += writer.WriteQuery(search, query);
            ++searches;
        });
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0', "refused without a message");
        streamRead = false;
    }
    FUZZ_CHECK(wholeRead == streamRead, "one reader refused what the other took");
    if (!wholeRead) return 0;

    FUZZ_CHECK(!whole.queries.empty() && searches == whole.queries.size(),
               "the readers found different searches");
    const std::string report = writer.Write(whole);
    FUZZ_CHECK(report.compare(0, 14, "BLASTN 2.2.26 ") == 0, "a report without its program line");
    // The whole reader keeps the first search's database and parameters for all; the
    // streaming one gives each search its own, so the reports agree when they agree.
    if (searches == 1) FUZZ_CHECK(report == streamed, "the two readers' reports differ");
    return 0;
}
