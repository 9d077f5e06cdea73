#include "KarlinAltschul.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace blastall {

namespace {

constexpr double kMatchProbability = 0.25;

// The sum over scores of p(s) * exp(lambda * s) - 1, whose positive root is lambda.
double moment(double lambda, int reward, int penalty) {
    return kMatchProbability * std::exp(lambda * reward) +
           (1 - kMatchProbability) * std::exp(lambda * penalty) - 1;
}

double solveLambda(int reward, int penalty) {
    double low = 0, high = 1;
    while (moment(high, reward, penalty) <= 0) high *= 2;
    // Below the root the moment is negative, above it positive; halve until the interval
    // no longer shrinks in double precision.
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        if (mid <= low || mid >= high) break;
        (moment(mid, reward, penalty) > 0 ? high : low) = mid;
    }
    return (low + high) / 2;
}

// K by the series of Karlin and Altschul (PNAS 87, 1990, appendix) for scores on a lattice
// of step 1 in units of their common divisor, when neither score is +-1 (those have closed
// forms). The terms and their stopping rule follow BLAST+, so that the value agrees with the
// one it computes to the precision that matters for integer cutoffs.
double kappaBySeries(int high, int low, double lambda, double entropy) {
    const double sumLimit = 1e-4;
    const int iterationLimit = 100;
    const double ratio = std::exp(-lambda);
    // probabilities[i - lowest] of a total score i after j steps
    std::vector<double> probabilities{1.0};
    int lowest = 0;
    double outer = 0;
    for (int j = 1; j <= iterationLimit; ++j) {
        std::vector<double> next(probabilities.size() + (high - low), 0.0);
        for (size_t i = 0; i < probabilities.size(); ++i) {
            next[i + (high - low)] += kMatchProbability * probabilities[i];
            next[i] += (1 - kMatchProbability) * probabilities[i];
        }
        lowest += low;
        probabilities.swap(next);
        double inner = 0;
        for (size_t i = 0; i < probabilities.size(); ++i) {
            const int score = lowest + static_cast<int>(i);
            inner += score < 0 ? probabilities[i] * std::pow(ratio, -score) : probabilities[i];
        }
        inner /= j;
        outer += inner;
        if (inner <= sumLimit) break;
    }
    return -std::exp(-2.0 * outer) / ((entropy / lambda) * std::expm1(-lambda));
}

}  // namespace

KarlinAltschul KarlinAltschul::forMatchMismatch(int reward, int penalty) {
    if (reward <= 0 || penalty >= 0)
        throw std::invalid_argument(
            "Karlin-Altschul parameters need a positive reward and a "
            "negative penalty");
    const double mean = kMatchProbability * reward + (1 - kMatchProbability) * penalty;
    if (mean >= 0)
        throw std::invalid_argument("Karlin-Altschul parameters need a negative expected score");

    KarlinAltschul k;
    k.lambda = solveLambda(reward, penalty);
    k.entropy = k.lambda * (kMatchProbability * reward * std::exp(k.lambda * reward) +
                            (1 - kMatchProbability) * penalty * std::exp(k.lambda * penalty));

    // In units of the scores' common divisor the scores are `high` and `low`.
    const int divisor = std::gcd(reward, -penalty);
    const int high = reward / divisor;
    const int low = penalty / divisor;
    const double lambda = k.lambda * divisor;
    const double pHigh = kMatchProbability, pLow = 1 - kMatchProbability;
    if (high == 1 && low == -1) {
        k.kappa = (pLow - pHigh) * (pLow - pHigh) / pLow;
    } else if (high == 1 || low == -1) {
        double first = k.entropy / lambda;
        if (high != 1) {
            const double unitMean = mean / divisor;
            first = unitMean * unitMean / first;
        }
        k.kappa = first * (1 - std::exp(-lambda));
    } else {
        k.kappa = kappaBySeries(high, low, lambda, k.entropy);
    }
    return k;
}

}  // namespace blastall
