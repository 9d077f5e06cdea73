#include "BlastJsonReader.h"

#include <stdexcept>

#include "JsonValue.h"

namespace blastall {

namespace {

Hsp readHsp(const JsonValue& j) {
    Hsp h;
    h.bitScore = j["bit_score"].number();
    h.score = j["score"].integer();
    h.evalue = j["evalue"].number();
    h.identities = j["identity"].integer();
    h.alignLength = j["align_len"].integer();
    h.gaps = j["gaps"].integer();
    h.queryFrom = j["query_from"].integer();
    h.queryTo = j["query_to"].integer();
    h.hitFrom = j["hit_from"].integer();
    h.hitTo = j["hit_to"].integer();
    h.minusStrand = j["query_strand"].string() != j["hit_strand"].string();
    h.querySeq = j["qseq"].string();
    h.hitSeq = j["hseq"].string();
    if (h.querySeq.size() != h.hitSeq.size())
        throw std::runtime_error("blastn gave an alignment whose two rows differ in length");
    return h;
}

QueryResult readSearch(const JsonValue& search) {
    QueryResult q;
    q.title = search["query_title"].string();
    q.length = search["query_len"].integer();
    for (const JsonValue& m : search["query_masking"].items())
        q.masked.emplace_back(m["from"].integer(), m["to"].integer());
    for (const JsonValue& jh : search["hits"].items()) {
        Hit hit;
        for (const JsonValue& d : jh["description"].items())
            hit.definitions.push_back({d["id"].string(), d["title"].string()});
        hit.length = jh["len"].integer();
        for (const JsonValue& jhsp : jh["hsps"].items()) hit.hsps.push_back(readHsp(jhsp));
        if (!hit.hsps.empty()) q.hits.push_back(std::move(hit));
    }
    const JsonValue& stat = search["stat"];
    q.hspLengthAdjustment = stat["hsp_len"].integer();
    q.effectiveSpace = stat["eff_space"].number();
    q.lambda = stat["lambda"].number();
    q.kappa = stat["kappa"].number();
    q.entropy = stat["entropy"].number();
    return q;
}

}  // namespace

SearchResults BlastJsonReader::read(const std::string& json) {
    const JsonValue doc = JsonValue::parse(json);
    SearchResults out;
    // One "report" per query; the parameters and database totals are the same in each.
    for (const JsonValue& entry : doc["BlastOutput2"].items()) {
        const JsonValue& report = entry["report"];
        if (out.queries.empty()) {
            out.engineVersion = report["version"].string();
            const JsonValue& p = report["params"];
            out.parameters.reward = static_cast<int>(p["sc_match"].integer(1));
            out.parameters.penalty = static_cast<int>(p["sc_mismatch"].integer(-3));
            out.parameters.gapOpen = static_cast<int>(p["gap_open"].integer(5));
            out.parameters.gapExtend = static_cast<int>(p["gap_extend"].integer(2));
            out.database.title = report["search_target"]["db"].string();
        }
        const JsonValue& search = report["results"]["search"];
        out.database.sequences = search["stat"]["db_num"].integer();
        out.database.letters = search["stat"]["db_len"].integer();
        out.queries.push_back(readSearch(search));
    }
    if (out.queries.empty()) throw std::runtime_error("blastn reported no search");
    return out;
}

}  // namespace blastall
