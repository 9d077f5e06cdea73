#include "BlastJsonReader.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace blastall {

namespace {

using Json = nlohmann::json;

// Member lookup that gives null for a missing member or a value that is not an object.
const Json& at(const Json& j, const char* key) {
    static const Json kNull;
    if (!j.is_object()) return kNull;
    const auto it = j.find(key);
    return it == j.end() ? kNull : *it;
}

double number(const Json& j, double fallback = 0) {
    return j.is_number() ? j.get<double>() : fallback;
}

int64_t integer(const Json& j, int64_t fallback = 0) {
    if (j.is_number_integer()) return j.get<int64_t>();
    return j.is_number() ? static_cast<int64_t>(std::llround(j.get<double>())) : fallback;
}

std::string text(const Json& j) {
    return j.is_string() ? j.get<std::string>() : std::string();
}

const Json::array_t& items(const Json& j) {
    static const Json::array_t kNone;
    return j.is_array() ? j.get_ref<const Json::array_t&>() : kNone;
}

Hsp readHsp(const Json& j) {
    Hsp h;
    h.bitScore = number(at(j, "bit_score"));
    h.score = integer(at(j, "score"));
    h.evalue = number(at(j, "evalue"));
    h.identities = integer(at(j, "identity"));
    h.alignLength = integer(at(j, "align_len"));
    h.gaps = integer(at(j, "gaps"));
    h.queryFrom = integer(at(j, "query_from"));
    h.queryTo = integer(at(j, "query_to"));
    h.hitFrom = integer(at(j, "hit_from"));
    h.hitTo = integer(at(j, "hit_to"));
    h.minusStrand = text(at(j, "query_strand")) != text(at(j, "hit_strand"));
    h.querySeq = text(at(j, "qseq"));
    h.hitSeq = text(at(j, "hseq"));
    if (h.querySeq.size() != h.hitSeq.size())
        throw std::runtime_error("blastn gave an alignment whose two rows differ in length");
    return h;
}

QueryResult readSearch(const Json& search) {
    QueryResult q;
    q.title = text(at(search, "query_title"));
    q.length = integer(at(search, "query_len"));
    for (const Json& m : items(at(search, "query_masking")))
        q.masked.emplace_back(integer(at(m, "from")), integer(at(m, "to")));
    for (const Json& jh : items(at(search, "hits"))) {
        Hit hit;
        for (const Json& d : items(at(jh, "description")))
            hit.definitions.push_back({text(at(d, "id")), text(at(d, "title"))});
        hit.length = integer(at(jh, "len"));
        for (const Json& jhsp : items(at(jh, "hsps"))) hit.hsps.push_back(readHsp(jhsp));
        if (!hit.hsps.empty()) q.hits.push_back(std::move(hit));
    }
    const Json& stat = at(search, "stat");
    q.hspLengthAdjustment = integer(at(stat, "hsp_len"));
    q.effectiveSpace = number(at(stat, "eff_space"));
    q.lambda = number(at(stat, "lambda"));
    q.kappa = number(at(stat, "kappa"));
    q.entropy = number(at(stat, "entropy"));
    return q;
}

// The engine, parameters and database counts of one element of "BlastOutput2".
void readContext(const Json& report, SearchResults& out) {
    out.engineVersion = text(at(report, "version"));
    const Json& p = at(report, "params");
    out.parameters.reward = static_cast<int>(integer(at(p, "sc_match"), 1));
    out.parameters.penalty = static_cast<int>(integer(at(p, "sc_mismatch"), -3));
    out.parameters.gapOpen = static_cast<int>(integer(at(p, "gap_open"), 5));
    out.parameters.gapExtend = static_cast<int>(integer(at(p, "gap_extend"), 2));
    out.database.title = text(at(at(report, "search_target"), "db"));
    const Json& stat = at(at(at(report, "results"), "search"), "stat");
    out.database.sequences = integer(at(stat, "db_num"));
    out.database.letters = integer(at(stat, "db_len"));
}

}  // namespace

size_t BlastJsonReader::read(std::istream& in, const QueryHandler& onQuery) {
    // The document is {"BlastOutput2": [{"report": {...}}, ...]}, one element per query.
    // Each element is taken as soon as it ends and then dropped from the document.
    size_t searches = 0;
    bool inList = false;
    SearchResults search;
    const auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key) {
            inList = parsed == "BlastOutput2";
        } else if (depth == 2 && inList && event == Json::parse_event_t::object_end) {
            const Json& report = at(parsed, "report");
            readContext(report, search);
            QueryResult query = readSearch(at(at(report, "results"), "search"));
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

SearchResults BlastJsonReader::read(const std::string& json) {
    std::istringstream in(json);
    SearchResults out;
    read(in, [&](const SearchResults& search, QueryResult& query) {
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
