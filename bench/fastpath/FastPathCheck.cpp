// Runs the fast-path checker over the JSON report of one concatenated blastn search and prints
// the queries to search again on their own, one title per line, with the reason after a tab,
// and for other queries the alignments that only their neighbour made, numbered from 0 in the
// order of the hits and their alignments: "extra", the title and the numbers, tab-separated.
//
// usage: fastpath-check QUERIES.fasta CONCATENATED.json DATABASE [-word_size N] [-reward N]
//        [-penalty N] [-evalue E] [-max_target_seqs N]
// Subject bases are read from the database volumes by ordinal id, so the database must have
// been made without -parse_seqids (hit ids "gnl|BL_ORD_ID|n"); a hit of another kind sends its
// query to be searched alone.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "blastdb/DatabaseSequences.h"
#include "tools/blastall/BlastJsonReader.h"
#include "tools/blastall/FastPathChecker.h"
#include "tools/blastall/FastPathReport.h"

using namespace blastall;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Record {
    std::string title;
    std::string sequence;
};

std::vector<Record> ReadFasta(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::vector<Record> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '>') {
            out.push_back({line.substr(1), {}});
        } else if (!out.empty()) {
            out.back().sequence += line;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: fastpath-check QUERIES.fasta CONCATENATED.json DATABASE [options]\n";
        return 2;
    }
    FastPathSearch search;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string o = argv[i], v = argv[i + 1];
        if (o == "-word_size") {
            search.wordSize = std::stoi(v);
        } else if (o == "-reward") {
            search.reward = std::stoi(v);
        } else if (o == "-penalty") {
            search.penalty = std::stoi(v);
        } else if (o == "-evalue") {
            search.evalue = std::stod(v);
        } else if (o == "-max_target_seqs") {
            search.maxTargetSequences = std::stoi(v);
        } else {
            std::cerr << "unknown option " << o << "\n";
            return 2;
        }
    }
    try {
        const auto t0 = std::chrono::steady_clock::now();
        const std::vector<Record> records = ReadFasta(argv[1]);
        pembrask::blastdb::DatabaseSequences db(argv[3]);
        const FastPathChecker checker(search);
        std::ifstream json(argv[2], std::ios::binary);
        if (!json) throw std::runtime_error(std::string("cannot read ") + argv[2]);

        // Each query is checked once the next one's part of the report has been read: its
        // neighbours are part of the check, as blastn searched them (masked bases as N).
        size_t flagged = 0, qi = 0;
        double checking = 0;
        std::string previous, current;
        QueryResult pending;
        auto check = [&](size_t i, const std::string& next) {
            const auto c0 = std::chrono::steady_clock::now();
            FastPathReport::Query q = FastPathReport::Read(pending, records[i].sequence);
            q.query.previous = previous;
            q.query.next = next;
            const FastPathVerdict v = FastPathReport::Check(checker, q, db);
            checking +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
            if (v.searchAlone) {
                ++flagged;
                std::cout << records[i].title << '\t' << v.reason << '\n';
            } else if (!v.extraAlignments.empty()) {
                // Alignments only the neighbour made, to take out of the report.
                std::cout << "extra\t" << records[i].title;
                for (const size_t k : v.extraAlignments) std::cout << '\t' << k;
                std::cout << '\n';
            }
        };
        BlastJsonReader::Read(json, [&](const SearchResults&, QueryResult& result) {
            if (qi == records.size()) {
                throw std::runtime_error("the report has more queries than the query file");
            }
            // blastn splits the title line into an id and the rest, joined again by a space.
            if (records[qi].title.compare(0, result.title.size(), result.title) != 0) {
                throw std::runtime_error("report " + std::to_string(qi + 1) + " is not of " +
                                         records[qi].title);
            }
            std::string searched = records[qi].sequence;
            for (const auto& [from, to] : result.masked) {
                for (int64_t i = from; i <= to && i < static_cast<int64_t>(searched.size()); ++i) {
                    searched[static_cast<size_t>(i)] = 'N';
                }
            }
            if (qi > 0) {
                check(qi - 1, searched);
                previous = std::move(current);
            }
            current = std::move(searched);
            pending = std::move(result);
            ++qi;
        });
        if (qi > 0) check(qi - 1, "");
        if (qi != records.size()) {
            throw std::runtime_error("the report and the query file differ in their count");
        }
        const auto t2 = std::chrono::steady_clock::now();
        std::cerr << "fastpath-check: " << flagged << " of " << records.size()
                  << " queries to search alone; reading and checking "
                  << std::chrono::duration<double>(t2 - t0).count() << " s, of it checking "
                  << checking << " s\n";
    } catch (const std::exception& e) {
        std::cerr << "fastpath-check: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
