// Turns one JSON document of blastn -outfmt 15 into the legacy reports, by one of several
// readers, and prints the time it took and the peak memory of this process. Run one reader
// per process (bench/blastall/reader-bench does) so that the peaks do not mix.
//
//   former          the hand-written document model the layer used before (JsonValue here),
//                   the whole document in memory
//   nlohmann-dom    nlohmann-json, the whole document in memory, parsed only (no reports)
//   nlohmann-stream nlohmann-json, one query at a time from the file: the layer's reader
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "JsonValue.h"
#include "tools/blastall/BlastJsonReader.h"
#include "tools/blastall/LegacyReportWriter.h"

using namespace blastall;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The former reader's conversion, as it was.
QueryResult formerSearch(const JsonValue& search) {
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
        for (const JsonValue& j : jh["hsps"].items()) {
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
            hit.hsps.push_back(std::move(h));
        }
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

size_t former(const std::string& path, const LegacyReportWriter& writer, std::ostream& out) {
    const JsonValue doc = JsonValue::parse(slurp(path));
    SearchResults search;
    size_t n = 0;
    for (const JsonValue& entry : doc["BlastOutput2"].items()) {
        const JsonValue& report = entry["report"];
        search.engineVersion = report["version"].string();
        search.database.title = report["search_target"]["db"].string();
        search.database.sequences = report["results"]["search"]["stat"]["db_num"].integer();
        search.database.letters = report["results"]["search"]["stat"]["db_len"].integer();
        out << writer.WriteQuery(search, formerSearch(report["results"]["search"]));
        ++n;
    }
    return n;
}

size_t nlohmannDom(const std::string& path) {
    // Parsing alone, the whole document held: the least a reader of the whole document pays.
    const nlohmann::json doc = nlohmann::json::parse(slurp(path));
    return doc.at("BlastOutput2").size();
}

size_t nlohmannStream(const std::string& path, const LegacyReportWriter& writer,
                      std::ostream& out) {
    std::ifstream in(path, std::ios::binary);
    return BlastJsonReader::Read(
        in, [&](const SearchResults& s, QueryResult& q) { out << writer.WriteQuery(s, q); });
}

// The peak resident memory of this program. Not getrusage's ru_maxrss: Linux carries that
// over from the process that started this one, when it was larger.
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: blastall_reader_bench former|nlohmann-dom|nlohmann-stream FILE.json\n";
        return 2;
    }
    const std::string how = argv[1], path = argv[2];
    const LegacyReportWriter writer(500, 250);
    std::ofstream sink("/dev/null", std::ios::binary);
    const auto start = std::chrono::steady_clock::now();
    size_t queries = 0;
    if (how == "former") {
        queries = former(path, writer, sink);
    } else if (how == "nlohmann-dom") {
        queries = nlohmannDom(path);
    } else if (how == "nlohmann-stream") {
        queries = nlohmannStream(path, writer, sink);
    } else {
        std::cerr << "unknown reader " << how << "\n";
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%-16s %6zu queries %8.2f s wall %8.2f s CPU %8.1f MB peak\n", how.c_str(), queries,
                seconds, cpu, peakMegabytes());
    return 0;
}
