// Reading blastn's JSON: numbers are taken within the types BLAST keeps them in, and a number
// beyond is refused by name, so that the report's arithmetic never meets it.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tools/blastall/BlastJsonReader.h"
#include "tools/blastall/LegacyReportWriter.h"

using namespace blastall;

namespace {

// One search with one hit; `member` gets `value` in place of its usual number.
std::string Document(const std::string& member, const std::string& value) {
    // The smallest report the reader takes: one 50-letter query and one hit of length 1362 with a
    // single HSP, plus database statistics.
    std::string doc =
        R"({"BlastOutput2":[{"report":{"params":{"sc_match":1,"sc_mismatch":-3},"results":)"
        R"({"search":{"query_len":50,"hits":[{"description":[{"id":"gnl|BL_ORD_ID|0",)"
        R"("title":"N315_0001 dnaA"}],"len":1362,"hsps":[{"bit_score":20.1,"score":10,)"
        R"("evalue":0.5,"identity":10,"align_len":10,"gaps":0,"query_from":1,"query_to":10,)"
        R"("hit_from":71,"hit_to":80,"query_strand":"Plus","hit_strand":"Plus",)"
        R"("qseq":"ACGTACGTAC","hseq":"ACGTACGTAC"}]}],)"
        R"("stat":{"db_num":2563,"db_len":2350302,"hsp_len":19}}}}}]})";
    // The quote before the name keeps "len" from matching inside "query_len", and "score" from
    // matching inside "bit_score".
    const std::string key = "\"" + member + "\":";
    const size_t at = doc.find(key);
    EXPECT_NE(at, std::string::npos) << member;
    const size_t from = at + key.size();
    // The old value runs up to the next comma or closing brace, which holds for these unquoted
    // numbers. The replacement is inserted verbatim.
    doc.replace(from, doc.find_first_of(",}", from) - from, value);
    return doc;
}

TEST(BlastJsonReader, NumbersBeyondBlastsOwnTypesAreRefusedByName) {
    struct Case {
        const char* member;
        const char* value;
        bool taken;
    } cases[] = {
        {"db_len", "9223372036854775807", true},
        {"db_len", "239999999999999999999999999999999950302", false},
        {"db_len", "18446744073709551615", false},
        {"query_len", "-1", false},
        {"query_len", "49.6", true},
        {"hit_to", "4294967295", true},
        {"hit_to", "4294967296", false},
        {"query_from", "-9223372036854775808", false},
        {"db_num", "2147483647", true},
        {"db_num", "2147483648", false},
        {"hsp_len", "2147483648", false},
        {"score", "1e300", false},
        {"bit_score", "1e300", false},
        {"sc_match", "-2147483649", false},
    };
    for (const Case& c : cases) {
        // The trace labels any failure below with the member and value being tried.
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        const std::string json = Document(c.member, c.value);
        // An accepted document must also pass through the report writer, so an accepted number
        // cannot break the later arithmetic.
        if (c.taken) {
            const SearchResults results = BlastJsonReader::Read(json);
            // The whole layout, footer arithmetic included, is written from it.
            EXPECT_NE(LegacyReportWriter(500, 250).Write(results).find("Effective length"),
                      std::string::npos);
            continue;
        }
        try {
            BlastJsonReader::Read(json);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            // rfind with start 0 equals 0 only when the message begins with "blastn gave <member>
            // = ".
            EXPECT_EQ(
                std::string(e.what()).rfind(std::string("blastn gave ") + c.member + " = ", 0), 0u)
                << e.what();
        }
    }
    // The fractional query length 49.6 is accepted, and the length comes out as 50.
    EXPECT_EQ(BlastJsonReader::Read(Document("query_len", "49.6")).queries.at(0).length, 50);
}

}  // namespace
