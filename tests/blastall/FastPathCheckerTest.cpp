// The fast-path checker: the constants it derives from the options, its replay of BLAST+'s
// quick ungapped extension on small constructed cases, and the queries it sends to be searched
// alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/blastall/FastPathChecker.h"
#include "tools/blastall/FastPathGuard.h"
#include "tools/blastall/KarlinAltschul.h"

using namespace blastall;

namespace {

// Statistics blastn 2.12 reported for a 50-mer against the N315 gene database.
FastPathQuery FiftyMer(const std::string& sequence) {
    FastPathQuery q;
    q.sequence = sequence;
    q.effectiveSpace = 85728371;
    q.lambda = 1.37406312246009;
    q.kappa = 0.710602795216363;
    return q;
}

// A base that differs from `c`; four of them in a row score 4 * -3, past the X-drop of 11.
char Other(char c) {
    switch (c) {
        case 'A':
            return 'C';
        case 'C':
            return 'G';
        case 'G':
            return 'T';
        default:
            return 'A';
    }
}

std::string Mismatching(const std::string& s) {
    std::string out;
    for (char c : s) out.push_back(Other(c));
    return out;
}

std::string ReverseComplement(const std::string& s) {
    std::string out(s.rbegin(), s.rend());
    for (char& c : out) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
    return out;
}

const std::string kQuery = "ACCTGATTCGAGTCAGTTAGCCATGCAATGC";  // 31 bases

// A subject of `length` bases that places `piece` at `at`, everything else unlike the query.
std::string SubjectWith(const std::string& piece, int64_t at, int64_t length) {
    std::string s(static_cast<size_t>(length), 'A');
    for (int64_t i = 0; i < length; ++i) s[i] = "ACGT"[(i * 7 + i / 3) % 4];
    s.replace(static_cast<size_t>(at), piece.size(), piece);
    return s;
}

SubjectWindow Whole(const std::string& subject) {
    return {"s", 0, subject};
}

TEST(FastPathConstantsTest, KarlinAltschulParametersMatchWhatBlastnReports) {
    // lambda, K and H blastn 2.12 -ungapped reported for these scores (JSON "stat").
    struct Case {
        int reward, penalty;
        double lambda, kappa, entropy;
    };
    const std::vector<Case> cases = {
        {1, -1, 1.09861228866811, 0.333333333333333, 0.549306144334055},
        {1, -2, 1.33270576282382, 0.620991117264207, 1.12409184650115},
        {1, -3, 1.37406312246009, 0.710602795216363, 1.30724660390929},
        {1, -4, 1.383325268739, 0.738150059575173, 1.36281962280298},
        {2, -3, 0.633731443099174, 0.408145662544724, 0.91243839227971},
        {2, -7, 0.690146313712853, 0.547902305000632, 1.34312560281876},
        {4, -5, 0.301052385563351, 0.306264061813595, 0.753165556068632},
    };
    for (const Case& c : cases) {
        const KarlinAltschul k = KarlinAltschul::ForMatchMismatch(c.reward, c.penalty);
        EXPECT_NEAR(k.lambda, c.lambda, 1e-9 * c.lambda) << c.reward << "/" << c.penalty;
        EXPECT_NEAR(k.kappa, c.kappa, 1e-9 * c.kappa) << c.reward << "/" << c.penalty;
        EXPECT_NEAR(k.entropy, c.entropy, 1e-9 * c.entropy) << c.reward << "/" << c.penalty;
    }
    EXPECT_THROW(KarlinAltschul::ForMatchMismatch(0, -3), std::invalid_argument);
    EXPECT_THROW(KarlinAltschul::ForMatchMismatch(3, -1), std::invalid_argument);
}

TEST(FastPathConstantsTest, CutoffsFollowTheOptionsAndTheQuerysStatistics) {
    const FastPathChecker legacy(FastPathSearch{});
    // ceil(20 ln2 / 1.374) and (27 ln2 + ln K) / lambda.
    EXPECT_EQ(legacy.Constants().xDropoff, 11);
    EXPECT_EQ(legacy.Constants().gapTrigger, 13);

    // e-value 10 in 85,728,371 needs a score of 12 (11.37 rounded up), below the trigger: the
    // reduced cutoff 9 is the value under which a quick extension never becomes exact.
    const FastPathChecker::QueryCutoffs c = legacy.Cutoffs(FiftyMer(kQuery));
    EXPECT_EQ(c.cutoff, 12);
    EXPECT_EQ(c.reducedCutoff, 9);
    EXPECT_EQ(c.xDropoff, 11);
    EXPECT_EQ(c.lowerXDropoff, 11);

    // A small search space lowers the cutoff below the X-drop; a large one is capped by the
    // gap trigger.
    FastPathQuery small = FiftyMer(kQuery);
    small.effectiveSpace = 2e5;
    EXPECT_EQ(legacy.Cutoffs(small).cutoff, 7);
    EXPECT_EQ(legacy.Cutoffs(small).reducedCutoff, 5);
    EXPECT_EQ(legacy.Cutoffs(small).lowerXDropoff, 7);
    FastPathQuery large = FiftyMer(kQuery);
    large.effectiveSpace = 1e12;
    EXPECT_EQ(legacy.Cutoffs(large).cutoff, 13);
    EXPECT_EQ(legacy.Cutoffs(large).reducedCutoff, 10);

    // Other scores give other constants: 2/-3 has lambda 0.634, so ceil(13.86 / 0.634) = 22.
    FastPathSearch twoThree;
    twoThree.reward = 2;
    twoThree.penalty = -3;
    EXPECT_EQ(FastPathChecker(twoThree).Constants().xDropoff, 22);
    FastPathSearch strict;
    strict.evalue = 1e-5;
    EXPECT_EQ(FastPathChecker(strict).Cutoffs(FiftyMer(kQuery)).cutoff, 13);
}

TEST(FastPathExtensionTest, AWordAtThePlusStrandsStartRunsIntoTheBufferStart) {
    const FastPathChecker checker(FastPathSearch{});
    // The first 11 bases match at subject 41 (41 % 4 == 1): the extension starts at the
    // boundary 44, three bases in, with nothing of the query left of it; to the right two
    // full groups match (8) and four mismatches end it.
    const std::string word = kQuery.substr(0, 11);
    const std::string subject = SubjectWith(word + Mismatching(kQuery.substr(11, 8)), 41, 120);
    const auto e = checker.QuickExtension(kQuery, Whole(subject), 120, 0, 41, 11);
    EXPECT_EQ(e.score, 8);
    EXPECT_TRUE(e.stoppedAtBufferStart);
    EXPECT_FALSE(e.stoppedAtBufferEnd);
    EXPECT_FALSE(e.outsideWindow);

    // At subject 0 the subject's own start bounds the extension as much as the query's: a
    // concatenated search cannot read further either.
    const std::string atStart = SubjectWith(word + Mismatching(kQuery.substr(11, 8)), 0, 120);
    EXPECT_FALSE(
        checker.QuickExtension(kQuery, Whole(atStart), 120, 0, 0, 11).stoppedAtBufferStart);
}

TEST(FastPathExtensionTest, MismatchesBeforeTheQuerysStartEndTheExtensionFirst) {
    const FastPathChecker checker(FastPathSearch{});
    // The word at query 12: the four groups to its left mismatch, so the X-drop ends the
    // extension long before the buffer start.
    const std::string piece = Mismatching(kQuery.substr(0, 12)) + kQuery.substr(12, 11) +
                              Mismatching(kQuery.substr(23, 8));
    const std::string subject = SubjectWith(piece, 40, 120);
    const auto e = checker.QuickExtension(kQuery, Whole(subject), 120, 12, 52, 11);
    EXPECT_FALSE(e.stoppedAtBufferStart);
    EXPECT_FALSE(e.stoppedAtBufferEnd);
    EXPECT_LT(e.score, 9);
}

TEST(FastPathExtensionTest, AWordAtTheMinusStrandsEndRunsIntoTheBufferEnd) {
    const FastPathChecker checker(FastPathSearch{});
    const int64_t n = static_cast<int64_t>(kQuery.size());
    const std::string minus = ReverseComplement(kQuery);
    // The last 11 bases of the minus strand (the query's 5' end) at subject 60, a four-base
    // boundary: two full groups score 8 and the three bases left over are past the last
    // whole group of the buffer, which a search of the query alone never reads.
    const std::string subject =
        SubjectWith(Mismatching(minus.substr(n - 23, 12)) + minus.substr(n - 11), 48, 200);
    const auto e = checker.QuickExtension(kQuery, Whole(subject), 200, 2 * n + 1 - 11, 60, 11);
    EXPECT_EQ(e.score, 8);
    EXPECT_TRUE(e.stoppedAtBufferEnd);
    EXPECT_FALSE(e.stoppedAtBufferStart);

    // Twelve matching bases there make three full groups: 12 reaches the reduced cutoff, and
    // the exact extension, bounded by the strand, takes over in both kinds of search.
    const std::string longer =
        SubjectWith(Mismatching(minus.substr(n - 24, 12)) + minus.substr(n - 12), 48, 200);
    EXPECT_EQ(checker.QuickExtension(kQuery, Whole(longer), 200, 2 * n + 1 - 12, 60, 11).score, 12);
}

TEST(FastPathExtensionTest, TheSeparatorReadsAsTAndTurnsTheBaseBeforeItIntoT) {
    const FastPathChecker checker(FastPathSearch{});
    // A 15-base query: its plus strand's last group is (q12, q13, q14, separator). The packed
    // separator (15) sets its own two bits and the two above them, so q14 (A) reads as T.
    const std::string query = "GATCCTAGGCTTACA";
    ASSERT_EQ(query[14], 'A');
    auto scoreWith = [&](char at54) {
        std::string piece =
            query.substr(0, 14) + at54 + "T" + Mismatching(ReverseComplement(query).substr(0, 8));
        const std::string subject = SubjectWith(piece, 40, 120);
        return checker.QuickExtension(query, Whole(subject), 120, 0, 40, 11).score;
    };
    // Three full groups (12), then the separator's group: with T facing q14 all four slots
    // agree (+4); with the query's own A facing it one slot disagrees (0).
    EXPECT_EQ(scoreWith('T'), 16);
    EXPECT_EQ(scoreWith('A'), 12);

    // The exact extension stops at the separator even when the subject goes on matching the
    // minus strand past it.
    const std::string through = SubjectWith(query + "T" + ReverseComplement(query), 40, 120);
    const auto e = checker.ExactExtension(query, Whole(through), 120, 0, 40, 11);
    EXPECT_EQ(e.score, 15);
    EXPECT_EQ(e.diagonalEnd, 55);
    EXPECT_GT(checker.QuickExtension(query, Whole(through), 120, 0, 40, 11).score, 15);
}

// A base the filter masked reads as N, which blastn's matrix scores -2 against any base with
// the legacy 1/-3 (the mean over the four bases it stands for), not as a mismatch.
TEST(FastPathCheckTest, MaskedBasesScoreAsBlastnScoresN) {
    const FastPathChecker checker(FastPathSearch{});
    const std::string subject = SubjectWith(kQuery, 40, 120);
    const int64_t n = static_cast<int64_t>(kQuery.size());
    std::string masked = kQuery, mismatched = kQuery;
    masked[20] = 'N';
    mismatched[20] = Other(kQuery[20]);
    EXPECT_EQ(checker.ExactExtension(kQuery, Whole(subject), 120, 0, 40, 11).score, n);
    EXPECT_EQ(checker.ExactExtension(masked, Whole(subject), 120, 0, 40, 11).score, n - 1 - 2);
    EXPECT_EQ(checker.ExactExtension(mismatched, Whole(subject), 120, 0, 40, 11).score,
              n - 1 - 3);
}

// A subject of 400 bases holding `piece` at `at`, and the alignment blastn reports there.
struct Constructed {
    Constructed(const std::string& piece, int64_t at)
        : subject(SubjectWith(piece, at, 400)),
          hsps{{"s", 400, at, at + static_cast<int64_t>(piece.size()), 0}} {}
    std::string subject;
    std::vector<FastPathHsp> hsps;
};

std::vector<SubjectWindow> WindowsFor(const FastPathChecker& checker, const FastPathQuery& q,
                                      const std::vector<FastPathHsp>& hsps,
                                      const std::string& subject) {
    std::vector<SubjectWindow> out;
    for (const SubjectRange& r : checker.NeededBases(q, hsps)) {
        out.push_back({r.subject, r.start, subject.substr(r.start, r.end - r.start)});
    }
    return out;
}

TEST(FastPathCheckTest, FlagsAWordStoppedAtTheBufferWhoseExactExtensionWouldBeKept) {
    const FastPathChecker checker(FastPathSearch{});
    // The query's first 11 bases at subject 41, then a mismatch and four matches. Alone, the
    // quick extension starts three bases in and scores 8, below the reduced cutoff 9, at the
    // buffer's start; extended exactly (as a concatenated search may do) the same match scores
    // 11 - 3 + 4 = 12, the ungapped cutoff: an alignment the query alone does not get.
    const Constructed kept(kQuery.substr(0, 11) + Other(kQuery[11]) + kQuery.substr(12, 4) +
                               Mismatching(kQuery.substr(16, 8)),
                           41);
    // Concatenated, the walk goes on left through the separator (read as T against the C at
    // subject 40: 0) into the end of the previous query's minus strand, facing subject 24-39.
    // Whether that neighbour matches decides whether the quick score reaches the reduced
    // cutoff at all.
    FastPathQuery q = FiftyMer(kQuery);
    q.next = kQuery;
    auto verdict = [&](const Constructed& c, const std::string& previous) {
        q.previous = previous;
        return checker.Check(q, c.hsps, WindowsFor(checker, q, c.hsps, c.subject));
    };
    const std::string matching = ReverseComplement(kept.subject.substr(24, 16));
    const FastPathVerdict v = verdict(kept, matching);
    EXPECT_TRUE(v.searchAlone);
    EXPECT_NE(v.reason.find("word match at 1 of the plus strand and 42 of subject s"),
              std::string::npos)
        << v.reason;
    EXPECT_NE(v.reason.find("scores 12"), std::string::npos) << v.reason;
    // The neighbour's last four bases matching (subject 36-39) make one group of +4 after the
    // separator's 0: 12, the reduced cutoff reached; three of them make 0, and the next
    // group's -12 ends the walk at 8.
    std::string four = Mismatching(matching), three = four;
    four.replace(0, 4, matching.substr(0, 4));
    three.replace(0, 3, matching.substr(0, 3));
    EXPECT_TRUE(verdict(kept, four).searchAlone);
    EXPECT_FALSE(verdict(kept, three).searchAlone);
    // A neighbour unlike the subject there ends the walk at once, as alone; so does having
    // no neighbour on that side (the first query of a search).
    EXPECT_FALSE(verdict(kept, Mismatching(matching)).searchAlone);
    EXPECT_FALSE(verdict(kept, "").searchAlone);

    // Extended exactly, the match covers query 1-16 and subject 42-57 with 15 identities
    // (score 12). When that is the one alignment near it, the neighbour made it and nothing
    // else: taken out, the results are the lone ones. A second alignment near it, or gaps in
    // this one, leave the query to the search alone.
    q.previous = matching;
    const std::vector<FastPathHsp> itsOwn{{"s", 400, 41, 57, 0, 0, 16, false, 12}};
    auto check = [&](const std::vector<FastPathHsp>& hsps) {
        return checker.Check(q, hsps, WindowsFor(checker, q, hsps, kept.subject));
    };
    const FastPathVerdict own = check(itsOwn);
    EXPECT_FALSE(own.searchAlone) << own.reason;
    EXPECT_EQ(own.extraAlignments, std::vector<size_t>{0});
    // A better alignment far off on the same subject keeps the subject's place in the hit
    // list without this one; a worse one would not.
    std::vector<FastPathHsp> farBetter{{"s", 400, 300, 331, 0, 0, 31, false, 31}};
    farBetter.push_back(itsOwn[0]);
    EXPECT_EQ(check(farBetter).extraAlignments, std::vector<size_t>{1});
    std::vector<FastPathHsp> farWorse = farBetter, near = itsOwn, gapped = itsOwn,
                             shorter = itsOwn;
    farWorse[0].score = 11;
    near.push_back({"s", 400, 200, 231, 0, 0, 31, false, 31});
    gapped[0].gaps = 1;
    shorter[0].subjectTo = 56;
    shorter[0].queryTo = 15;
    for (const auto& hsps : {farWorse, near, gapped, shorter}) {
        const FastPathVerdict v = check(hsps);
        EXPECT_TRUE(v.searchAlone);
        EXPECT_TRUE(v.extraAlignments.empty());
    }

    // Without the four matches the exact extension scores 11 and is dropped, leaving the
    // diagonal where the quick one does (the word's end): both searches end up alike.
    EXPECT_FALSE(verdict(Constructed(kQuery.substr(0, 11) + Mismatching(kQuery.substr(11, 8)), 41),
                         matching)
                     .searchAlone);
    // The word twelve bases long scores 12 quickly and is extended exactly in both searches.
    EXPECT_FALSE(verdict(Constructed(kQuery.substr(0, 12) + Mismatching(kQuery.substr(12, 8)), 40),
                         matching)
                     .searchAlone);
}

TEST(FastPathCheckTest, SendsAloneWhatItCannotDecide) {
    const FastPathChecker checker(FastPathSearch{});
    const std::string clean = SubjectWith(Mismatching(kQuery), 100, 400);
    const std::vector<FastPathHsp> cleanHsps{{"s", 400, 100, 131, 0}};

    struct Case {
        const char* what;
        FastPathQuery query;
        std::vector<FastPathHsp> hsps;
        std::string subject;
        bool giveWindows;
        bool alone;
    };
    FastPathQuery lowerCase = FiftyMer("acctgattcgagtcagttagccatgcaatgc");
    // N is a base blastn masked; other codes of ambiguity the checker does not replay.
    FastPathQuery ambiguous = FiftyMer("ACCTGATTCGAGTCRGTTAGCCATGCAATGC");
    std::string subjectN = clean;
    subjectN[150] = 'N';
    FastPathQuery noStatistics = FiftyMer(kQuery);
    noStatistics.lambda = noStatistics.kappa = -1;
    noStatistics.effectiveSpace = 0;
    std::vector<FastPathHsp> tooLong{{"s", 5000001, 100, 131, 0}};
    std::vector<FastPathHsp> many;
    for (int i = 0; i < 500; ++i) many.push_back({"s" + std::to_string(i), 400, 100, 131, 0});
    const std::vector<Case> cases = {
        {"no word stops at the buffer", FiftyMer(kQuery), cleanHsps, clean, true, false},
        {"no alignments at all", FiftyMer(kQuery), {}, clean, true, false},
        // blastn words its message differently alone and concatenated.
        {"no statistics, no alignments", noStatistics, {}, clean, true, true},
        {"lower-case query", lowerCase, cleanHsps, clean, true, true},
        {"ambiguous query base", ambiguous, cleanHsps, clean, true, true},
        {"ambiguous subject base", FiftyMer(kQuery), cleanHsps, subjectN, true, true},
        {"subject bases missing", FiftyMer(kQuery), cleanHsps, clean, false, true},
        {"subject searched in chunks", FiftyMer(kQuery), tooLong, clean, false, true},
        {"hit list full", FiftyMer(kQuery), many, clean, false, true},
    };
    for (const Case& k : cases) {
        const auto windows = k.giveWindows
                                 ? WindowsFor(checker, FiftyMer(kQuery), k.hsps, k.subject)
                                 : std::vector<SubjectWindow>{};
        const FastPathVerdict v = checker.Check(k.query, k.hsps, windows);
        EXPECT_EQ(v.searchAlone, k.alone) << k.what << ": " << v.reason;
        EXPECT_EQ(v.reason.empty(), !k.alone) << k.what;
    }
}

TEST(FastPathCheckTest, NeededBasesCoverEachAlignmentWithTheReplaysReach) {
    const FastPathChecker checker(FastPathSearch{});
    const FastPathQuery q = FiftyMer(kQuery);  // 31 bases
    // Two alignments close together on one subject merge; one on another subject stays apart;
    // ranges stop at the subject's ends.
    const std::vector<FastPathHsp> hsps{
        {"a", 1000, 500, 531, 0}, {"a", 1000, 560, 590, 2}, {"b", 200, 10, 41, 0}};
    const std::vector<SubjectRange> r = checker.NeededBases(q, hsps);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].subject, "a");
    // 3n + gaps + 8 for the word matches that can matter, 2n + word + 8 more for the replay.
    EXPECT_EQ(r[0].start, 500 - (3 * 31 + 8) - (2 * 31 + 11 + 8));
    EXPECT_EQ(r[0].end, 590 + (3 * 31 + 2 + 8) + (2 * 31 + 11 + 8));
    EXPECT_EQ(r[1].subject, "b");
    EXPECT_EQ(r[1].start, 0);
    EXPECT_EQ(r[1].end, 200);
}

TEST(FastPathGuardTest, AcceptsBlast2120WithTheLegacyOptionsOnly) {
    const std::string v2120 =
        "blastn: 2.12.0+\n Package: blast 2.12.0, build Feb 17 2022 10:04:48\n";
    const auto legacy = [](std::vector<std::string> extra) {
        std::vector<std::string> args{"-p", "blastn", "-d", "db"};
        args.insert(args.end(), extra.begin(), extra.end());
        return LegacyOptions::Parse(args);
    };
    struct Case {
        const char* what;
        std::string version;
        LegacyOptions options;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"defaults", v2120, legacy({}), true},
        {"other e-value, no filter, more threads", v2120,
         legacy({"-e", "0.001", "-F", "F", "-a", "2"}), true},
        {"word size 15", v2120, legacy({"-W", "15"}), true},
        {"BLAST+ 2.13.0", "blastn: 2.13.0+\n Package: blast 2.13.0, build x\n", legacy({}), false},
        {"no version text", "", legacy({}), false},
        {"one strand", v2120, legacy({"-S", "1"}), false},
        // Two full groups of a 7-base word are one: 4 + 4 < 10, the largest reduced cutoff.
        {"word size 7", v2120, legacy({"-W", "7"}), false},
        // The statistics the fast path computes are those of 1/-3 with gap costs 5/2.
        {"reward 1, penalty -1", v2120, legacy({"-r", "1", "-q", "-1"}), false},
        {"reward 2, penalty -3", v2120, legacy({"-r", "2", "-q", "-3"}), false},
        {"gap costs 4/2", v2120, legacy({"-G", "4"}), false},
        {"gap costs 5/2 given", v2120, legacy({"-G", "5", "-E", "2"}), true},
        {"no e-value threshold", v2120, legacy({"-e", "0"}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastPathGuard::Refusal(c.version, c.options).empty(), c.accepted) << c.what;
    }
    const FastPathSearch s =
        FastPathGuard::SearchFor(legacy({"-W", "15", "-e", "0.5", "-v", "800"}));
    EXPECT_EQ(s.wordSize, 15);
    EXPECT_EQ(s.evalue, 0.5);
    EXPECT_EQ(s.maxTargetSequences, 800);
}

}  // namespace
