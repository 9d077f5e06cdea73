#include "FastPathReport.h"

#include <algorithm>

namespace blastall {

FastPathReport::Query FastPathReport::read(const JsonValue& search, const std::string& sequence) {
    Query q;
    q.query.sequence = sequence;
    q.query.masked = !search["query_masking"].items().empty();
    const JsonValue& stat = search["stat"];
    q.query.effectiveSpace = stat["eff_space"].number();
    q.query.lambda = stat["lambda"].number();
    q.query.kappa = stat["kappa"].number();
    for (const JsonValue& hit : search["hits"].items()) {
        const auto& definitions = hit["description"].items();
        const int64_t oid =
            definitions.empty() ? -1 : DatabaseSequences::ordinalId(definitions[0]["id"].string());
        if (oid < 0) q.subjectsByOrdinalId = false;
        for (const JsonValue& h : hit["hsps"].items()) {
            const int64_t from = h["hit_from"].integer(), to = h["hit_to"].integer();
            q.hsps.push_back({std::to_string(oid), hit["len"].integer(), std::min(from, to) - 1,
                              std::max(from, to), h["gaps"].integer()});
        }
    }
    return q;
}

FastPathVerdict FastPathReport::check(const FastPathChecker& checker, const Query& query,
                                      DatabaseSequences& database) {
    if (!query.subjectsByOrdinalId)
        return {true, "a hit names its subject by accession; its bases are not read by id"};
    std::vector<SubjectWindow> windows;
    for (const SubjectRange& r : checker.neededBases(query.query, query.hsps))
        windows.push_back(
            {r.subject, r.start, database.bases(std::stoll(r.subject), r.start, r.end)});
    return checker.check(query.query, query.hsps, windows);
}

}  // namespace blastall
