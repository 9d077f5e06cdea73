#include "KarlinAltschul.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

// Every expression below keeps the operand order of blast_stat.c and ncbi_math.c: a reordered
// sum or a fused multiply-add would change the last bits, and with them, now and then, a
// printed e-value. CMake compiles this file with -ffp-contract=off.

namespace blastall {

namespace {

// The probabilities of the scores low..high, as Blast_ScoreFreq holds them.
struct ScoreFrequencies {
    int low = 0;    // obs_min
    int high = 0;   // obs_max
    int first = 0;  // score_min, the score of probabilities[0]
    std::vector<double> probabilities;
    double average = 0;

    double& At(int score) { return probabilities[static_cast<size_t>(score - first)]; }
    double At(int score) const { return probabilities[static_cast<size_t>(score - first)]; }
};

int Gcd(int a, int b) {  // BLAST_Gcd
    b = std::abs(b);
    if (b > a) std::swap(a, b);
    while (b != 0) {
        const int c = a % b;
        a = b;
        b = c;
    }
    return a;
}

double Powi(double x, int n) {  // BLAST_Powi
    if (n == 0) return 1.;
    if (x == 0.) return n < 0 ? HUGE_VAL : 0.;
    if (n < 0) {
        x = 1. / x;
        n = -n;
    }
    double y = 1.;
    while (n > 0) {
        if (n & 1) y *= x;
        n /= 2;
        x *= x;
    }
    return y;
}

// BlastScoreFreqCalc for the blastn matrix. Only A, C, G and T have nonzero frequencies in
// the query and the database, so the other letters of the alphabet add nothing (adding +0.0
// changes no sum); their scores lie between penalty and reward, which bound the range.
ScoreFrequencies ScoreFrequenciesOf(const double query[4], int reward, int penalty) {
    const double database = 25.0 / 100.0;  // Blast_ResFreqStdComp, normalized
    ScoreFrequencies f;
    f.first = penalty;
    f.probabilities.assign(static_cast<size_t>(reward - penalty + 1), 0.0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) f.At(i == j ? reward : penalty) += query[i] * database;
    }

    double sum = 0.;
    f.low = f.high = 0;
    bool any = false;
    for (int s = penalty; s <= reward; ++s) {
        if (f.At(s) > 0.) {
            sum += f.At(s);
            f.high = s;
            if (!any) f.low = s;
            any = true;
        }
    }
    if (!any) return f;
    double average = 0.0;
    if (sum > 0.0001 || sum < -0.0001) {
        for (int s = f.low; s <= f.high; ++s) {
            f.At(s) /= sum;
            average += s * f.At(s);
        }
    }
    f.average = average;
    return f;
}

// NlmKarlinLambdaNR: a safeguarded Newton iteration on the polynomial in x = exp(-lambda).
double LambdaByNewton(const ScoreFrequencies& f, int d, double lambda0, double tolx, int itmax,
                      int maxNewton) {
    const int low = f.low, high = f.high;
    double a = 0, b = 1;
    double fx = 4;
    int isNewton = 0;
    const double x0 = std::exp(-lambda0);
    double x = (0 < x0 && x0 < 1) ? x0 : .5;
    for (int k = 0; k < itmax; k++) {
        double g;
        const double fold = fx;
        const int wasNewton = isNewton;
        isNewton = 0;
        g = 0;
        fx = f.At(low);
        for (int i = low + d; i < 0; i += d) {
            g = x * g + fx;
            fx = fx * x + f.At(i);
        }
        g = x * g + fx;
        fx = fx * x + f.At(0) - 1;
        for (int i = d; i <= high; i += d) {
            g = x * g + fx;
            fx = fx * x + f.At(i);
        }
        if (fx > 0) {
            a = x;
        } else if (fx < 0) {
            b = x;
        } else {
            break;
        }
        if (b - a < 2 * a * (1 - b) * tolx) {
            x = (a + b) / 2;
            break;
        }
        if (k >= maxNewton || (wasNewton && std::fabs(fx) > .9 * std::fabs(fold)) || g >= 0) {
            x = (a + b) / 2;
        } else {
            const double p = -fx / g;
            const double y = x + p;
            if (y <= a || y >= b) {
                x = (a + b) / 2;
            } else {
                isNewton = 1;
                x = y;
                if (std::fabs(p) < tolx * x * (1 - x)) break;
            }
        }
    }
    return -std::log(x) / d;
}

// The greatest common divisor of the scores with nonzero probability.
int ScoreDivisor(const ScoreFrequencies& f) {
    int d = -f.low;
    for (int i = 1; i <= f.high - f.low && d > 1; ++i) {
        if (f.At(i + f.low) != 0.0) d = Gcd(d, i);
    }
    return d;
}

double EntropyOf(const ScoreFrequencies& f, double lambda) {  // BlastKarlinLtoH
    if (lambda < 0.) return -1.;
    const double etonlam = std::exp(-lambda);
    double sum = f.low * f.At(f.low);
    for (int score = f.low + 1; score <= f.high; score++) {
        sum = score * f.At(score) + etonlam * sum;
    }
    const double scale = Powi(etonlam, f.high);
    if (scale > 0.0) return lambda * sum / scale;
    return lambda * std::exp(lambda * f.high + std::log(sum));
}

double KappaOf(const ScoreFrequencies& f, double lambda, double entropy) {  // BlastKarlinLHtoK
    if (lambda <= 0. || entropy <= 0. || f.average >= 0.0) return -1.;
    const int divisor = ScoreDivisor(f);
    int high = f.high / divisor;
    int low = f.low / divisor;
    lambda *= divisor;
    const int range = high - low;
    double firstTermClosedForm = entropy / lambda;
    const double expMinusLambda = std::exp(-lambda);

    if (low == -1 && high == 1) {
        const double pLow = f.At(low * divisor), pHigh = f.At(high * divisor);
        return (pLow - pHigh) * (pLow - pHigh) / pLow;
    }
    if (low == -1 || high == 1) {
        if (high != 1) {
            const double average = f.average / divisor;
            firstTermClosedForm = (average * average) / firstTermClosedForm;
        }
        return firstTermClosedForm * (1.0 - expMinusLambda);
    }

    // The series of Karlin and Altschul (PNAS 87, 1990, appendix), by dynamic programming
    // over the probabilities P(i, j) of a total score i after j letters.
    const double kSumLimit = 0.0001;
    const int kIterationLimit = 100;
    std::vector<double> p(static_cast<size_t>(kIterationLimit * range + 1), 0.0);
    const auto probLow = static_cast<std::ptrdiff_t>(f.low - f.first);
    const auto prob = [&](std::ptrdiff_t i) { return f.probabilities[static_cast<size_t>(i)]; };
    const auto at = [&](std::ptrdiff_t i) -> double& { return p[static_cast<size_t>(i)]; };
    double outerSum = 0.;
    int lowScore = 0, highScore = 0;
    double innerSum = 1.;
    p[0] = 1.;
    for (int iteration = 0; iteration < kIterationLimit && innerSum > kSumLimit;
         outerSum += innerSum /= ++iteration) {
        std::ptrdiff_t first = range, last = range;
        lowScore += low;
        highScore += high;
        std::ptrdiff_t ip;
        for (ip = highScore - lowScore; ip >= 0; at(ip--) = innerSum) {
            std::ptrdiff_t i1 = ip - first;
            const std::ptrdiff_t i1end = ip - last;
            std::ptrdiff_t i2 = probLow + first;
            for (innerSum = 0.; i1 >= i1end;) {
                innerSum += at(i1) * prob(i2);
                i1--;
                i2++;
            }
            if (first) --first;
            if (ip <= range) --last;
        }
        innerSum = at(++ip);
        int i;
        for (i = lowScore + 1; i < 0; i++) innerSum = at(++ip) + innerSum * expMinusLambda;
        innerSum *= expMinusLambda;
        for (; i <= highScore; ++i) innerSum += at(++ip);
    }
    // BLAST+ has its own expm1; this branch serves scores other than the fast path's.
    return -std::exp(-2.0 * outerSum) / (firstTermClosedForm * std::expm1(-lambda));
}

KarlinAltschul FromFrequencies(const ScoreFrequencies& f) {
    KarlinAltschul k;
    if (f.average >= 0. || f.low >= 0 || f.high <= 0) return k;
    // Blast_KarlinLambdaNR: accuracy 1e-5, 20 steps, Newton allowed for 20 + 17 of them.
    const double lambda = LambdaByNewton(f, ScoreDivisor(f), 0.5, 1.e-5, 20, 20 + 17);
    if (lambda < 0.) return k;
    const double entropy = EntropyOf(f, lambda);
    if (entropy < 0.) return k;
    const double kappa = KappaOf(f, lambda, entropy);
    if (kappa < 0.) return k;
    k.lambda = lambda;
    k.entropy = entropy;
    k.kappa = kappa;
    k.logKappa = std::log(kappa);
    return k;
}

}  // namespace

KarlinAltschul KarlinAltschul::ForStrand(const std::array<int64_t, 4>& counts, int reward,
                                         int penalty) {
    if (reward <= 0 || penalty >= 0) return {};
    // Blast_ResFreqResComp: the counts over their sum, summed as doubles in alphabet order.
    double sum = 0.;
    for (const int64_t c : counts) sum += static_cast<double>(c);
    if (sum == 0.) return {};
    double query[4];
    for (int i = 0; i < 4; ++i) {
        query[i] = static_cast<double>(counts[static_cast<size_t>(i)]) / sum;
    }
    return FromFrequencies(ScoreFrequenciesOf(query, reward, penalty));
}

KarlinAltschul KarlinAltschul::ForMatchMismatch(int reward, int penalty) {
    if (reward <= 0 || penalty >= 0) {
        throw std::invalid_argument(
            "Karlin-Altschul parameters need a positive reward and a negative penalty");
    }
    if (reward + 3 * penalty >= 0) {
        throw std::invalid_argument("Karlin-Altschul parameters need a negative expected score");
    }
    const double uniform[4] = {0.25, 0.25, 0.25, 0.25};
    return FromFrequencies(ScoreFrequenciesOf(uniform, reward, penalty));
}

}  // namespace blastall
