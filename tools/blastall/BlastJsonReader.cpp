#include "BlastJsonReader.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace blastall {

namespace {

using Json = nlohmann::json;

// Member lookup that gives null for a missing member or a value that is not an object.
const Json& At(const Json& j, const char* key) {
    static const Json kNull;
    if (!j.is_object()) return kNull;
    const auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

double Number(const Json& j, double fallback = 0) {
    return j.is_number() ? j.get<double>() : fallback;
}

// blastn's numbers lie within the types BLAST keeps them in: positions and lengths are 32-bit
// unsigned, the counts of sequences and the length adjustment 32-bit, the database's letters
// 64-bit. A number beyond them is no output of blastn, and the layout's arithmetic (the
// effective database length multiplies two of them) need not fear it.
constexpr int64_t kLargestPosition = UINT32_MAX;
constexpr int64_t kLargestCount = INT32_MAX;
constexpr int64_t kLargestLetters = INT64_MAX;

// A whole number from least to most, or fallback when there is no number; a number outside
// is refused, naming the member. A fraction is rounded.
int64_t Whole(const Json& j, const char* name, int64_t least, int64_t most, int64_t fallback = 0) {
    if (!j.is_number()) return fallback;
    if (j.is_number_integer()) {
        // A number of 0 and up is kept unsigned, and may lie beyond what int64_t holds.
        const bool fits =
            !j.is_number_unsigned() || j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX);
        const auto v = fits ? j.get<int64_t>() : 0;
        if (fits && v >= least && v <= most) return v;
    } else {
        // Rounded only once it is known to fit, where rounding is defined.
        const double v = j.get<double>();
        if (v > -0x1p63 && v < 0x1p63) {
            const int64_t rounded = std::llround(v);
            if (rounded >= least && rounded <= most) return rounded;
        }
    }
    throw std::runtime_error("blastn gave " + std::string(name) + " = " + j.dump() +
                             ", not a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most));
}

// A count, length or position: 0 and up.
int64_t Count(const Json& j, const char* name, int64_t most = kLargestPosition) {
    return Whole(j, name, 0, most);
}

// A score or cost, stored as an int.
int IntScore(const Json& j, const char* name, int fallback) {
    return static_cast<int>(Whole(j, name, INT_MIN, INT_MAX, fallback));
}

std::string Text(const Json& j) {
    return j.is_string() ? j.get<std::string>() : std::string();
}

const Json::array_t& Items(const Json& j) {
    static const Json::array_t kNone;
    return j.is_array() ? j.get_ref<const Json::array_t&>() : kNone;
}

Hsp ReadHsp(const Json& j) {
    Hsp h;
    h.bitScore = Number(At(j, "bit_score"));
    // Legacy prints the bits above 99.9 as a whole number, which must exist for the score.
    if (!(std::fabs(h.bitScore) < 0x1p53)) {
        throw std::runtime_error("blastn gave bit_score = " + At(j, "bit_score").dump() +
                                 ", beyond any alignment's score");
    }
    h.score = Whole(At(j, "score"), "score", INT32_MIN, INT32_MAX);
    h.evalue = Number(At(j, "evalue"));
    h.identities = Count(At(j, "identity"), "identity");
    h.alignLength = Count(At(j, "align_len"), "align_len");
    h.gaps = Count(At(j, "gaps"), "gaps");
    h.queryFrom = Count(At(j, "query_from"), "query_from");
    h.queryTo = Count(At(j, "query_to"), "query_to");
    h.hitFrom = Count(At(j, "hit_from"), "hit_from");
    h.hitTo = Count(At(j, "hit_to"), "hit_to");
    h.minusStrand = Text(At(j, "query_strand")) != Text(At(j, "hit_strand"));
    h.querySeq = Text(At(j, "qseq"));
    h.hitSeq = Text(At(j, "hseq"));
    if (h.querySeq.size() != h.hitSeq.size()) {
        throw std::runtime_error("blastn gave an alignment whose two rows differ in length");
    }
    return h;
}

QueryResult ReadSearch(const Json& search) {
    QueryResult q;
    q.title = Text(At(search, "query_title"));
    q.message = Text(At(search, "message"));
    q.length = Count(At(search, "query_len"), "query_len");
    for (const Json& m : Items(At(search, "query_masking"))) {
        q.masked.emplace_back(Count(At(m, "from"), "from"), Count(At(m, "to"), "to"));
    }
    for (const Json& jh : Items(At(search, "hits"))) {
        Hit hit;
        for (const Json& d : Items(At(jh, "description"))) {
            hit.definitions.push_back({Text(At(d, "id")), Text(At(d, "title"))});
        }
        hit.length = Count(At(jh, "len"), "len");
        for (const Json& jhsp : Items(At(jh, "hsps"))) hit.hsps.push_back(ReadHsp(jhsp));
        if (!hit.hsps.empty()) q.hits.push_back(std::move(hit));
    }
    const Json& stat = At(search, "stat");
    q.hspLengthAdjustment = Count(At(stat, "hsp_len"), "hsp_len", kLargestCount);
    q.effectiveSpace = Number(At(stat, "eff_space"));
    q.lambda = Number(At(stat, "lambda"));
    q.kappa = Number(At(stat, "kappa"));
    q.entropy = Number(At(stat, "entropy"));
    return q;
}

// The engine, parameters and database counts of one element of "BlastOutput2".
void ReadContext(const Json& report, SearchResults& out) {
    out.engineVersion = Text(At(report, "version"));
    const Json& p = At(report, "params");
    out.parameters.reward = IntScore(At(p, "sc_match"), "sc_match", 1);
    out.parameters.penalty = IntScore(At(p, "sc_mismatch"), "sc_mismatch", -3);
    out.parameters.gapOpen = IntScore(At(p, "gap_open"), "gap_open", 5);
    out.parameters.gapExtend = IntScore(At(p, "gap_extend"), "gap_extend", 2);
    out.database.title = Text(At(At(report, "search_target"), "db"));
    const Json& stat = At(At(At(report, "results"), "search"), "stat");
    out.database.sequences = Count(At(stat, "db_num"), "db_num", kLargestCount);
    out.database.letters = Count(At(stat, "db_len"), "db_len", kLargestLetters);
}

}  // namespace

size_t BlastJsonReader::Read(std::istream& in, const QueryHandler& onQuery) {
    // The document is {"BlastOutput2": [{"report": {...}}, ...]}, one element per query.
    // Each element is taken as soon as it ends and then dropped from the document.
    size_t searches = 0;
    bool inList = false;
    SearchResults search;
    const auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key) {
            inList = parsed == "BlastOutput2";
        } else if (depth == 2 && inList && event == Json::parse_event_t::object_end) {
            const Json& report = At(parsed, "report");
            ReadContext(report, search);
            QueryResult query = ReadSearch(At(At(report, "results"), "search"));
            onQuery(search, query);
            ++searches;
            return false;
        }
        return true;
    };
    try {
        // What is left of the document once every element has been dropped is of no use.
        const Json rest = Json::parse(in, callback);
        static_cast<void>(rest);
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("malformed JSON from blastn (") + e.what() + ")");
    }
    if (searches == 0) throw std::runtime_error("blastn reported no search");
    return searches;
}

SearchResults BlastJsonReader::Read(const std::string& json) {
    std::istringstream in(json);
    SearchResults out;
    Read(in, [&](const SearchResults& search, QueryResult& query) {
        if (out.queries.empty()) {
            out.engineVersion = search.engineVersion;
            out.parameters = search.parameters;
            out.database = search.database;
        }
        out.queries.push_back(std::move(query));
    });
    return out;
}

}  // namespace blastall
