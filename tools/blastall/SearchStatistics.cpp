/*
 * Reproduces the statistics blastn reports per query under an ungapped Karlin-Altschul model.
 * ForQuery counts the bases, runs ForStrand on the counts and on their complements for the minus
 * strand, and succeeds only when both strands agree on adjustment, effective space and printed
 * footer values. ForStrand takes the Karlin-Altschul block from KarlinAltschul::ForStrand and
 * combines it with the database's letters and sequences. BitScore, Evalue and AsReported turn a
 * raw score into the values blastn prints.
 */
#include "SearchStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// As in KarlinAltschul.cpp, each expression keeps BLAST+'s order of operations (blast_stat.c,
// blast_setup.c, blast_hits.c); CMake compiles this file with -ffp-contract=off.

namespace blastall {

namespace {

constexpr double kLn2 = 0.69314718055994530941723212145818;  // NCBIMATH_LN2

// BLAST_ComputeLengthAdjustment: the largest integer below the fixed point of
// beta + (alpha / lambda) (log K + log((m - l)(n - N l))), found by a safeguarded iteration.
int64_t LengthAdjustment(double K, double logK, double alphaOverLambda, double beta,
                         int64_t queryLength, int64_t dbLength, int64_t dbSequences) {
    const int kMaxIterations = 20;
    const double m = static_cast<double>(queryLength);
    const double n = static_cast<double>(dbLength);
    const double N = static_cast<double>(dbSequences);
    double ell, ss, ellMin = 0, ellMax;
    bool converged = false;
    double ellNext = 0;
    {
        // ellMax starts at the smaller root of N l^2 - (mN + n) l + c, computed as 2c / (b +
        // sqrt(b^2 - 4Nc)); a negative c gives an adjustment of 0.
        const double a = N;
        const double mb = m * N + n;
        const double c = n * m - std::max(m, n) / K;
        if (c < 0) return 0;
        ellMax = 2 * c / (mb + std::sqrt(mb * mb - 4 * a * c));
    }
    for (int i = 1; i <= kMaxIterations; i++) {
        ell = ellNext;
        ss = (m - ell) * (n - N * ell);
        const double ellBar = alphaOverLambda * (logK + std::log(ss)) + beta;
        // A value at or above ell raises the lower bound, and within 1 of it the search has
        // converged; a lower value makes ell the upper bound.
        if (ellBar >= ell) {
            ellMin = ell;
            if (ellBar - ellMin <= 1.0) {
                converged = true;
                break;
            }
            if (ellMin == ellMax) break;
        } else {
            ellMax = ell;
        }
        if (ellMin <= ellBar && ellBar <= ellMax) {
            ellNext = ellBar;
        } else {
            // Outside the bracket, the first step jumps to ellMax and later ones bisect.
            ellNext = (i == 1) ? ellMax : (ellMin + ellMax) / 2;
        }
    }
    if (!converged) return static_cast<int32_t>(ellMin);
    int64_t adjustment = static_cast<int32_t>(ellMin);
    // After convergence ceil(ellMin) wins if it stays within ellMax and still satisfies the
    // inequality: ellMin 12.4 gives 13 when the formula at 13 reaches 13, else 12.
    ell = std::ceil(ellMin);
    if (ell <= ellMax) {
        ss = (m - ell) * (n - N * ell);
        if (alphaOverLambda * (logK + std::log(ss)) + beta >= ell) {
            adjustment = static_cast<int32_t>(ell);
        }
    }
    return adjustment;
}

// s_GetUngappedBeta
double UngappedBeta(int reward, int penalty) {
    // Only 1/-1 and 2/-3 get beta -2; the legacy 1/-3 gets 0.
    return (reward == 1 && penalty == -1) || (reward == 2 && penalty == -3) ? -2 : 0;
}

// The report's footer prints the values with three significant digits.
std::string FooterText(const KarlinAltschul& k) {
    char text[128];
    // The # flag keeps trailing zeros, so equal strings mean equal printed values.
    std::snprintf(text, sizeof text, "%#8.3g %#8.3g %#8.3g", k.lambda, k.kappa, k.entropy);
    return text;
}

}  // namespace

bool SearchStatistics::ForStrand(const std::array<int64_t, 4>& counts, int64_t length,
                                 KarlinAltschul& k, int64_t& adjustment,
                                 int64_t& effectiveSpace) const {
    k = KarlinAltschul::ForStrand(counts, reward_, penalty_);
    if (!k.Valid()) return false;
    // The gapped block is a copy of the ungapped one; alpha is lambda / H of the ungapped one.
    const double alpha = k.lambda / k.entropy;
    adjustment =
        LengthAdjustment(k.kappa, k.logKappa, alpha / k.lambda, UngappedBeta(reward_, penalty_),
                         length, databaseLetters_, databaseSequences_);
    int64_t effectiveDb = databaseLetters_ - databaseSequences_ * adjustment;
    if (effectiveDb <= 0) effectiveDb = 1;
    // E.g. 1,000,000 letters in 100 sequences, adjustment 20 and length 50 give (1,000,000 -
    // 2,000) * 30 = 29,940,000.
    effectiveSpace = effectiveDb * (length - adjustment);
    return true;
}

bool SearchStatistics::ForQuery(const std::string& sequence, QueryStatistics& out) const {
    std::array<int64_t, 4> counts{};
    for (const char c : sequence) {
        switch (c) {
            case 'A':
                ++counts[0];
                break;
            case 'C':
                ++counts[1];
                break;
            case 'G':
                ++counts[2];
                break;
            case 'T':
                ++counts[3];
                break;
            case 'N':  // masked: part of the length, not of the composition
                break;
            default:
                return false;
        }
    }
    const int64_t n = static_cast<int64_t>(sequence.size());
    int64_t adjustment = 0, space = 0;
    // The minus strand counts each base as its complement.
    if (!ForStrand(counts, n, out.plus, out.lengthAdjustment, out.effectiveSpace) ||
        !ForStrand({counts[3], counts[2], counts[1], counts[0]}, n, out.minus, adjustment, space)) {
        return false;
    }
    // Only the plus strand's values are stored in out; the minus strand's serve only for this
    // comparison.
    return adjustment == out.lengthAdjustment && space == out.effectiveSpace &&
           FooterText(out.plus) == FooterText(out.minus);
}

bool SearchStatistics::ReportedScores(const QueryStatistics& q, int64_t score, double& bits,
                                      double& e) {
    bits = AsReported(BitScore(q.plus, score));
    e = AsReported(Evalue(q.plus, q.effectiveSpace, score));
    return bits == AsReported(BitScore(q.minus, score)) &&
           e == AsReported(Evalue(q.minus, q.effectiveSpace, score));
}

double SearchStatistics::BitScore(const KarlinAltschul& k, int64_t score) {
    // Blast_HSPListGetBitScores
    return (static_cast<double>(static_cast<int32_t>(score)) * k.lambda - k.logKappa) / kLn2;
}

double SearchStatistics::Evalue(const KarlinAltschul& k, int64_t effectiveSpace, int64_t score) {
    // BLAST_KarlinStoE_simple with the context's effective search space
    return static_cast<double>(effectiveSpace) *
           std::exp(-k.lambda * static_cast<double>(static_cast<int32_t>(score)) + k.logKappa);
}

double SearchStatistics::AsReported(double value) {
    char text[64];
    // E.g. 0.000123456789 prints as 0.000123457 and is read back as that double.
    std::snprintf(text, sizeof text, "%.*g", 6, value);
    return std::strtod(text, nullptr);
}

}  // namespace blastall
