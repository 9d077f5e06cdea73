#include "FastPathGuard.h"

#include <algorithm>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace blastall {

namespace {

// The first line of `blastn -version` and the package line, as BLAST+ 2.12.0 prints them.
bool IsBlast2120(const std::string& text) {
    std::istringstream in(text);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first == "blastn: 2.12.0+" && second.find("Package: blast 2.12.0,") != std::string::npos;
}

}  // namespace

FastPathSearch FastPathGuard::SearchFor(const LegacyOptions& options) {
    FastPathSearch s;
    s.wordSize = options.wordSize == 0 ? 11 : options.wordSize;
    s.reward = options.reward;
    s.penalty = options.penalty;
    s.evalue = options.evalue;
    s.maxTargetSequences = std::max(1, std::max(options.descriptions, options.alignments));
    return s;
}

std::string FastPathGuard::Refusal(const std::string& blastnVersion, const LegacyOptions& options) {
    if (!IsBlast2120(blastnVersion)) return "the fast path is worked out for BLAST+ 2.12.0 only";
    if (options.strands != 3) return "the fast path needs both query strands searched";
    // The statistics the fast path computes itself (SearchStatistics) are BLAST+'s for these
    // scores and gap costs only: other costs may take their values from BLAST+'s tables.
    if (options.reward != 1 || options.penalty != -3 || options.EffectiveGapOpen() != 5 ||
        options.EffectiveGapExtend() != 2) {
        return "the fast path is worked out for the legacy scores 1/-3 and gap costs 5/2 only";
    }
    if (!(options.evalue > 0)) return "the fast path needs a positive e-value threshold";
    const FastPathSearch s = SearchFor(options);
    FastPathChecker checker(s);
    const FastPathChecker::SearchConstants& k = checker.Constants();

    // A concatenated extension that gains past a query's end must end at least one step of
    // four-base scores above what the word's own full groups give; when that already reaches
    // the largest reduced cutoff, such an extension is redone exactly (within the query's own
    // strand) and never carries the diagonal's bookkeeping into the neighbouring query.
    int step = 0;
    for (int matches = 0; matches <= 4; ++matches) {
        step = std::gcd(step, matches * s.reward + (4 - matches) * s.penalty);
    }
    const int ownGroups = (s.wordSize - 3) / 4;
    const int largestReduced = static_cast<int>(0.8 * k.gapTrigger);
    if (ownGroups * 4 * s.reward + step < largestReduced) {
        return "with this word size and scores a concatenated extension could reach into the "
               "neighbouring query";
    }
    // An exact extension covering later word matches of its diagonal shadows only matches that
    // could not score more than it, as long as the X-drop is no larger than a word's score.
    if (k.xDropoff > s.wordSize * s.reward) {
        return "with this word size and scores an exact extension could hide a better match";
    }
    return {};
}

}  // namespace blastall
