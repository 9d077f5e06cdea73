#pragma once

#include <string>
#include <vector>

namespace blastall {

// The legacy blastall command line, restricted to what a nucleotide search uses. Every
// value starts at the legacy default so that the blastn call can state each one explicitly:
// BLAST+'s own defaults differ (reward 2 for -task blastn, for one).
struct LegacyOptions {
    std::string program;                // -p, must be "blastn"
    std::string database = "nr";        // -d
    std::string queryFile = "stdin";    // -i; "stdin" reads standard input, as legacy does
    std::string reportFile = "stdout";  // -o
    int threads = 1;                    // -a
    double evalue = 10.0;               // -e
    int wordSize = 0;                   // -W; 0 means the blastn default of 11
    std::string filter = "T";           // -F
    int reward = 1;                     // -r
    int penalty = -3;                   // -q
    int gapOpen = -1;                   // -G; -1 means the default for the reward and penalty
    int gapExtend = -1;                 // -E
    int strands = 3;                    // -S: 1 top, 2 bottom, 3 both
    int descriptions = 500;             // -v
    int alignments = 250;               // -b
    int alignmentView = 0;              // -m; only the pairwise report (0) is written

    // Throws std::invalid_argument with a one-line message for an unknown option, a missing
    // or malformed value, or a program other than blastn.
    static LegacyOptions Parse(const std::vector<std::string>& args);

    // The arguments after the program name for `blastn -task blastn`, reading the queries
    // from standard input and writing JSON on standard output, or the output format given.
    std::vector<std::string> BlastnArguments(const std::string& outputFormat = "15") const;

    // Whether the filter masks low-complexity stretches with DUST (T, D, m D).
    bool Dust() const;
    // Whether DUST's stretches are only kept out of the seeds, while the search still reads
    // their letters (m D).
    bool MasksSeedsOnly() const;
    // The gap costs blastn searches with; -1 where BLAST+ picks them itself.
    int EffectiveGapOpen() const;
    int EffectiveGapExtend() const;
};

}  // namespace blastall
