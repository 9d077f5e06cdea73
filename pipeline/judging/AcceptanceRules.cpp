#include "pipeline/judging/AcceptanceRules.h"

#include <algorithm>

#include "base/Ascii.h"
#include "base/Int32.h"

namespace pembrask {

namespace {

// (value * percent) / 100, multiplied first.
int32_t Percent(int32_t value, int32_t percent) {
    return DivI32(MulI32(value, percent), 100);
}

// 1 + 2 + ... + n, 0 for n <= 0; wrapped to 32 bits like a running 32-bit sum would be.
int32_t Tri(int32_t n) {
    if (n <= 0) return 0;
    return WrapI32(int64_t{n} * (int64_t{n} + 1) / 2);
}

// from + (from + 1) + ... + to for from <= to; any signs. Each term's magnitude is below
// 2^31, so both halves fit in 64 bits.
int32_t RangeSum(int32_t from, int32_t to) {
    const int64_t upper = int64_t{to} * (int64_t{to} + 1) / 2;
    const int64_t below = (int64_t{from} - 1) * int64_t{from} / 2;
    return WrapI32(upper - below);
}

// The length of the region before the 3' boundary: a = L - (L * P) / 100.
int32_t FivePrimeLength(int32_t probeLength, int32_t probePos) {
    return SubI32(probeLength, Percent(probeLength, probePos));
}

RuleDecision Decide(Verdict verdict, Reason reason, RuleTrace* trace) {
    const bool accepted = reason == Reason::None;
    if (trace) {
        trace->reason = reason;
        trace->accepted = accepted;
    }
    return {accepted ? Verdict::None : verdict, reason};
}

}  // namespace

int32_t RegionBoundary(int32_t probeLength, int32_t probePos) {
    return AddI32(FivePrimeLength(probeLength, probePos), 1);
}

std::optional<int32_t> MeanPositionScale(int32_t x, int32_t n) {
    if (n == 0) return std::nullopt;
    if (n < 0) return 0;
    // Tri(n) / n without forming Tri(n), which would overflow long before n does.
    return MulI32(x, WrapI32((int64_t{n} + 1) / 2));
}

int32_t SensitivityScore(const HitRecord& record) {
    const int32_t qs = record.queryStart;
    return AddI32(MulI32(qs, DivI32(qs, 2)), record.mismatchPositionSum);
}

bool TailCondition(int32_t d, const HitRecord& record) {
    return d < SubI32(AddI32(record.threePrimeMismatchCount, record.probeLength), record.queryEnd);
}

int32_t FivePrimeScore(const HitRecord& record, int32_t n) {
    const int32_t qs = record.queryStart;
    const int32_t qe = record.queryEnd;
    int32_t s = Tri(std::min(n, qs));
    const int32_t m = SubI32(record.mismatchCount, record.threePrimeMismatchCount);
    if (n > qe) {
        s = AddI32(AddI32(s, m), RangeSum(AddI32(qe, 1), n));
    } else if (n > qs) {
        s = AddI32(s, m);
    }
    return s;
}

bool ThreePrimeCondition(const HitRecord& record, int32_t probePos, int32_t g) {
    const int32_t t = RegionBoundary(record.probeLength, probePos);
    if (t > record.queryEnd) return false;
    const int32_t k = SubI32(SubI32(record.queryEnd, std::max(t, record.queryStart)),
                             record.threePrimeMismatchCount);
    return k >= g;
}

bool ContigCondition(const HitRecord& record, int32_t pc) {
    const int32_t u = Percent(pc, record.probeLength);
    return u < record.longestMatchRun || u < SubI32(record.queryEnd, record.queryStart);
}

RuleDecision SensitivityRule(const RunSettings& settings, const HitRecord& record,
                             RuleTrace* trace) {
    const int32_t L = record.probeLength;
    const int32_t a = FivePrimeLength(L, settings.SensitivityProbePos);
    const std::optional<int32_t> b = MeanPositionScale(settings.TotalMismatches, a);
    const int32_t c = SensitivityScore(record);
    const int32_t d = Percent(settings.ProbePosMismatches, SubI32(L, a));
    const bool e = TailCondition(d, record);
    if (trace) {
        *trace = RuleTrace{};
        trace->sensitivityRule = true;
        trace->fivePrimeLength = a;
        trace->scoreLimit = b;
        trace->score = c;
        trace->threePrimeMismatchLimit = d;
        trace->tailCondition = e;
    }
    constexpr Verdict verdict = Verdict::FailedSensitivity;
    // With a = 0 ("Probe Pos" 100 or an empty probe) there is no score limit to compare
    // with; the alignment cannot be shown to be good enough, so it is rejected by score.
    if (!b || c > *b) return Decide(verdict, Reason::Score, trace);
    if (e) return Decide(verdict, Reason::Condition, trace);
    return Decide(verdict, Reason::None, trace);
}

RuleDecision SpecificityRule(const RunSettings& settings, const HitRecord& record,
                             RuleTrace* trace) {
    const int32_t L = record.probeLength;
    const int32_t a = FivePrimeLength(L, settings.SpecProbePos);
    const std::optional<int32_t> b =
        MeanPositionScale(SubI32(a, Percent(a, settings.FiveEndMatches)), a);
    const int32_t c = FivePrimeScore(record, a);
    const int32_t g = Percent(settings.ThreeEndMatches, SubI32(L, a));
    const bool f = ThreePrimeCondition(record, settings.SpecProbePos, g);
    const int32_t span = SubI32(record.queryEnd, record.queryStart);
    const int32_t spanLimit = DivI32(MulI32(MulI32(2, settings.FiveEndMatches), L), 100);
    const bool contig = ContigCondition(record, settings.LongestContigMatch);
    if (trace) {
        *trace = RuleTrace{};
        trace->sensitivityRule = false;
        trace->fivePrimeLength = a;
        trace->scoreLimit = b;
        trace->score = c;
        trace->threePrimeMatchLimit = g;
        trace->threePrimeCondition = f;
        trace->span = span;
        trace->spanLimit = spanLimit;
        trace->longestMatchLimit = Percent(settings.LongestContigMatch, L);
    }
    constexpr Verdict verdict = Verdict::FailedSpecificity;
    // The tests run in this order and the first that fires gives the reason. With a = 0 the
    // 5' score has no limit, and the rule rejects by score before any test.
    Reason reason = Reason::None;
    if (!b) {
        reason = Reason::Score;
    } else if (f) {
        reason = Reason::Condition;
    } else if (c < *b) {
        reason = Reason::Score;
    } else if (span > spanLimit) {
        reason = Reason::Span;
    } else if (contig) {
        reason = Reason::Length;
    }
    return Decide(verdict, reason, trace);
}

}  // namespace pembrask
