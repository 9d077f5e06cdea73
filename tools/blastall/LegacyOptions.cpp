/*
 * Turns a legacy blastall argument list into LegacyOptions, then into the argument list of a
 * blastn call. Parse reads the arguments in one pass and stores each value under its option
 * letter. It converts numbers as it goes and checks the filter text at once, but only after the
 * last argument does it check that the options fit together. The filter is kept as raw text and
 * parsed again by Dust, MasksSeedsOnly and BlastnArguments. The default gap costs are settled in
 * EffectiveGapOpen and EffectiveGapExtend, which BlastnArguments consults.
 */
#include "LegacyOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace blastall {

namespace {

int ToInt(const std::string& option, const std::string& value) {
    // strtol sets errno only on failure, so it is cleared first; otherwise a stale value would
    // reject good input. The limit of ±1e9 keeps the result inside int. "5x" and "" are rejected,
    // while leading blanks are skipped by strtol.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || v < -1000000000L || v > 1000000000L) {
        throw std::invalid_argument("option -" + option + " needs an integer, not \"" + value +
                                    "\"");
    }
    return static_cast<int>(v);
}

double ToDouble(const std::string& option, const std::string& value) {
    char* end = nullptr;
    // Only the empty string and trailing text are rejected. An out-of-range value such as "1e999"
    // comes back from strtod as infinity.
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') {
        throw std::invalid_argument("option -" + option + " needs a number, not \"" + value + "\"");
    }
    return v;
}

std::string FormatDouble(double v) {
    char buf[32];
    // %g keeps six significant digits: 10.0 gives "10" and 0.00001 gives "1e-05".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Legacy filter strings: T/F, or letters such as "D" (DUST) with an optional leading
// "m " meaning "mask for finding seeds only".
struct Filter {
    // The defaults are those of "T": DUST on, masking everywhere.
    bool dust = true;
    bool seedsOnly = false;
};

Filter ParseFilter(const std::string& text) {
    std::string s = text;
    // Blanks are removed first, so "m D" and "mD" read alike.
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    Filter f;
    // F turns DUST off and needs no further checking.
    if (s == "F" || s == "f") {
        f.dust = false;
        return f;
    }
    // The leading m is stripped only when more follows, so a lone "m" falls through and is
    // rejected. "mF" is rejected as well, because after the m only T or D is accepted.
    if (!s.empty() && (s[0] == 'm' || s[0] == 'M') && s.size() > 1) {
        f.seedsOnly = true;
        s.erase(0, 1);
    }
    if (s == "T" || s == "t" || s == "D" || s == "d") return f;
    throw std::invalid_argument("option -F: unsupported filter \"" + text +
                                "\" (use T, F, D or m D)");
}

}  // namespace

LegacyOptions LegacyOptions::Parse(const std::vector<std::string>& args) {
    LegacyOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A bare "-" and any argument not starting with '-' are refused.
        if (arg.size() < 2 || arg[0] != '-') {
            throw std::invalid_argument("unexpected argument \"" + arg + "\"");
        }
        // Only the character after the dash names the option, and letters are case-sensitive: -e
        // is the e-value and -E the gap extension.
        const std::string name = arg.substr(1, 1);
        const std::string kKnown = "pdioaeWFrqGESvbm";
        if (kKnown.find(name) == std::string::npos) {
            throw std::invalid_argument("unknown option " + arg);
        }
        // Legacy accepts the value glued to the option letter ("-pblastn") as well as apart.
        std::string value;
        if (arg.size() > 2) {
            value = arg.substr(2);
        } else {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("option -" + name + " needs a value");
            }
            // The next argument is taken as the value even if it begins with '-', so "-q -3"
            // works. A repeated option keeps its last value.
            value = args[++i];
        }
        switch (name[0]) {
            case 'p':
                o.program = value;
                break;
            case 'd':
                o.database = value;
                break;
            case 'i':
                o.queryFile = value;
                break;
            case 'o':
                o.reportFile = value;
                break;
            case 'a':
                o.threads = ToInt(name, value);
                break;
            case 'e':
                o.evalue = ToDouble(name, value);
                break;
            case 'W':
                o.wordSize = ToInt(name, value);
                break;
            case 'F':
                o.filter = value;
                // Parsing the filter here only rejects bad text early; the result is discarded and
                // computed again on each use.
                ParseFilter(value);
                break;
            case 'r':
                o.reward = ToInt(name, value);
                break;
            case 'q':
                o.penalty = ToInt(name, value);
                break;
            case 'G':
                o.gapOpen = ToInt(name, value);
                break;
            case 'E':
                o.gapExtend = ToInt(name, value);
                break;
            case 'S':
                o.strands = ToInt(name, value);
                break;
            case 'v':
                o.descriptions = ToInt(name, value);
                break;
            case 'b':
                o.alignments = ToInt(name, value);
                break;
            case 'm':
                o.alignmentView = ToInt(name, value);
                break;
        }
    }
    // The checks run after the whole list, so the order of the options never matters.
    if (o.program.empty()) {
        throw std::invalid_argument("option -p is required (only -p blastn is supported)");
    }
    if (o.program != "blastn") {
        throw std::invalid_argument("program \"" + o.program + "\" is not supported (only blastn)");
    }
    if (o.threads < 1) throw std::invalid_argument("option -a needs at least 1 thread");
    if (o.strands < 1 || o.strands > 3) throw std::invalid_argument("option -S must be 1, 2 or 3");
    if (o.alignmentView != 0) {
        throw std::invalid_argument("option -m: only the pairwise report (-m 0) is supported");
    }
    if (o.descriptions < 0 || o.alignments < 0) {
        throw std::invalid_argument("options -v and -b cannot be negative");
    }
    // 0 stands for the default of 11, which BlastnArguments substitutes.
    if (o.wordSize != 0 && o.wordSize < 4) {
        throw std::invalid_argument("option -W: the word size must be at least 4");
    }
    return o;
}

bool LegacyOptions::Dust() const {
    return ParseFilter(filter).dust;
}

bool LegacyOptions::MasksSeedsOnly() const {
    const Filter f = ParseFilter(filter);
    return f.dust && f.seedsOnly;
}

int LegacyOptions::EffectiveGapOpen() const {
    // A non-negative -G wins. Otherwise 1/-3 gives 5, and any other score pair gives -1. For
    // example, reward 2 and penalty -3 with -G -1 give -1, and no -gapopen is passed.
    return gapOpen >= 0 ? gapOpen : (reward == 1 && penalty == -3 ? 5 : -1);
}

int LegacyOptions::EffectiveGapExtend() const {
    return gapExtend >= 0 ? gapExtend : (reward == 1 && penalty == -3 ? 2 : -1);
}

std::vector<std::string> LegacyOptions::BlastnArguments(const std::string& outputFormat) const {
    // The filter was already accepted by Parse, so this parse does not throw for options that came
    // from Parse.
    const Filter f = ParseFilter(filter);
    std::vector<std::string> a = {
        "-task",
        "blastn",
        "-db",
        // BLAST+ reads -db as a list of databases split at blanks; a path with a blank in it
        // is one database only in double quotes.
        database.find(' ') == std::string::npos ? database : "\"" + database + "\"",
        // The queries come on standard input, a share of the query file at a time.
        "-query",
        "-",
        "-outfmt",
        outputFormat,
        "-word_size",
        std::to_string(wordSize == 0 ? 11 : wordSize),
        "-reward",
        std::to_string(reward),
        "-penalty",
        std::to_string(penalty),
        "-evalue",
        FormatDouble(evalue),
        "-dust",
        f.dust ? "20 64 1" : "no",
        "-soft_masking",
        f.seedsOnly ? "true" : "false",
        "-strand",
        strands == 1   ? "plus"
        : strands == 2 ? "minus"
                       : "both",
        "-xdrop_ungap",
        "20",
        "-xdrop_gap",
        "30",
        "-xdrop_gap_final",
        "100",
        "-window_size",
        "0",
        // JSON has no separate description and alignment limits: ask for the larger and cut.
        "-max_target_seqs",
        std::to_string(std::max(1, std::max(descriptions, alignments))),
        "-num_threads",
        std::to_string(threads),
    };
    // Legacy -G/-E of -1 pick the costs that go with the scores; for 1/-3 that is 5/2,
    // and for other scores BLAST+ picks from the same table when no costs are given.
    const int open = EffectiveGapOpen(), extend = EffectiveGapExtend();
    // The two costs are passed together or not at all.
    if (open >= 0 && extend >= 0) {
        a.insert(a.end(), {"-gapopen", std::to_string(open), "-gapextend", std::to_string(extend)});
    }
    return a;
}

}  // namespace blastall
