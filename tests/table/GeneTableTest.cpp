#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeRecord.h"

using namespace pembrask;

namespace {

struct Line {
    const char* gene;
    const char* sequence;
};

class GeneTableTest : public ::testing::Test {
protected:
    // A record of a table line; line numbers stand for input order.
    ProbeRecord& NewRecord(const std::string& gene, const std::string& sequence) {
        ProbeRecord& record = records.emplace_back();
        record.line = static_cast<int32_t>(records.size()) + 1;
        record.gene = gene;
        record.sequence = sequence;
        return record;
    }
    bool Insert(const std::string& gene, const std::string& sequence,
                const ProbeRecord** earlier = nullptr) {
        return table.InsertProbe(NewRecord(gene, sequence), earlier);
    }
    // Inserts the lines as preparation would and orders the table.
    void Build(const std::vector<Line>& lines) {
        for (const Line& line : lines) Insert(line.gene, line.sequence);
        table.Order();
    }

    std::vector<std::string> GeneOrder() const {
        std::vector<std::string> names;
        for (const Gene& gene : table.Genes()) names.push_back(gene.name);
        return names;
    }

    std::vector<std::string> ProbesOf(const std::string& name) {
        std::vector<std::string> sequences;
        const Gene* gene = table.FindGene(name);
        if (gene) {
            for (const ProbeRecord* probe : gene->probes) sequences.push_back(probe->sequence);
        }
        return sequences;
    }

    std::deque<ProbeRecord> records;  // a deque: the table holds pointers into it
    GeneTable table;
};

// The order in which a chained hash table of 700 buckets queues its genes: each new gene put
// at the head of its bucket's chain, then the chains walked from bucket 0, each gene put at
// the head of the queue. The search order is this order, worked out without the chains.
std::vector<std::string> ChainedHashQueue(const std::vector<std::string>& namesByFirstLine) {
    std::array<std::deque<std::string>, 700> chains;
    for (const std::string& name : namesByFirstLine) chains[GeneHash(name)].push_front(name);
    std::deque<std::string> queue;
    for (const auto& chain : chains) {
        for (const std::string& name : chain) queue.push_front(name);
    }
    return {queue.begin(), queue.end()};
}

TEST(GeneHash, KnownBuckets) {
    EXPECT_EQ(GeneHash("ABC"), 263);
    EXPECT_EQ(GeneHash("DNAA"), 1);
    EXPECT_EQ(GeneHash("A"), 65);
    EXPECT_EQ(GeneHash("X9"), 65);
    EXPECT_EQ(GeneHash(""), 0);
    EXPECT_EQ(GeneHash("\xff\xff\xff"), 315);  // bytes above 127 count as unsigned
}

TEST_F(GeneTableTest, SearchOrderIsTheHighestBucketFirstThenFirstLinesFirst) {
    Build({{"B", "x"}, {"A", "y"}, {"ABC", "z"}, {"X9", "w"}});
    // ABC 263, B 66, A and X9 65: A's first line comes before X9's.
    EXPECT_EQ(GeneOrder(), (std::vector<std::string>{"ABC", "B", "A", "X9"}));
}

// Thousands of genes, most buckets shared by several, their lines interleaved at random: the
// genes stand as a chained hash table would queue them, each with its probes from its last
// line back to its first.
TEST_F(GeneTableTest, TheSearchOrderOfManyGenesIsTheChainedHashQueue) {
    std::mt19937 random(20240611);
    std::vector<std::string> names;
    for (int i = 1; i <= 2800; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N315_%04d", i);
        names.push_back(name);
    }
    std::set<std::string> taken(names.begin(), names.end());
    while (names.size() < 3200) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int c = 0; c < length; ++c) name += static_cast<char>(33 + random() % 222);
        if (taken.insert(name).second) names.push_back(name);
    }
    // Each gene gets one to four lines, shuffled; a gene's first line decides its place
    // among the genes of its bucket.
    std::vector<std::pair<size_t, int>> lines;
    for (size_t g = 0; g < names.size(); ++g) {
        const int count = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < count; ++p) lines.emplace_back(g, p);
    }
    std::shuffle(lines.begin(), lines.end(), random);
    std::vector<std::string> byFirstLine;
    std::vector<bool> seen(names.size());
    std::vector<std::vector<std::string>> sequences(names.size());
    for (const auto& [g, p] : lines) {
        if (!seen[g]) byFirstLine.push_back(names[g]);
        seen[g] = true;
        const std::string sequence = "S" + std::to_string(p);
        ASSERT_TRUE(Insert(names[g], sequence));
        sequences[g].insert(sequences[g].begin(), sequence);
    }
    table.Order();

    ASSERT_EQ(GeneOrder(), ChainedHashQueue(byFirstLine));
    EXPECT_EQ(table.QueueCount(), static_cast<int32_t>(names.size()));
    for (size_t g = 0; g < names.size(); ++g) EXPECT_EQ(ProbesOf(names[g]), sequences[g]) << g;
}

TEST_F(GeneTableTest, ProbesRunFromTheLastLineBackAndAGeneIsQueuedUntilDone) {
    Build({{"G", "P1"}, {"H", "Q1"}, {"G", "P2"}, {"G", "P3"}});
    EXPECT_EQ(ProbesOf("G"), (std::vector<std::string>{"P3", "P2", "P1"}));
    Gene* g = table.FindGene("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Current()->sequence, "P3");
    EXPECT_EQ(g->state.probesLeft, 3);
    EXPECT_FALSE(g->state.passed);
    EXPECT_EQ(table.QueueCount(), 2);

    g->state.probesLeft = 1;
    EXPECT_EQ(g->Current(), &records[0]);
    g->state.probesLeft = 0;
    EXPECT_FALSE(g->Queued());
    EXPECT_EQ(table.QueueCount(), 1);
    // A gene that is done keeps its place, its name and its probes.
    EXPECT_EQ(table.FindGene("G"), g);
    EXPECT_EQ(g->probes.size(), 3u);
}

TEST_F(GeneTableTest, DuplicatesAreDroppedWithinAGeneOnly) {
    Build({{"G", "ACGT"}, {"G", "ACGT"}, {"H", "ACGT"}, {"abc", "T"}, {"ABC", "T"}});
    EXPECT_EQ(ProbesOf("G"), (std::vector<std::string>{"ACGT"}));
    EXPECT_EQ(table.FindGene("G")->probes.front(), &records[0]);  // the first line remains
    EXPECT_EQ(ProbesOf("H"), (std::vector<std::string>{"ACGT"}));
    EXPECT_NE(table.FindGene("abc"), nullptr);  // names are compared byte for byte
    EXPECT_NE(table.FindGene("ABC"), nullptr);
    EXPECT_EQ(table.FindGene("Abc"), nullptr);
    EXPECT_EQ(table.Genes().size(), 4u);
    EXPECT_EQ(table.QueueCount(), 4);
}

// A gene of many probes finds a repeated one through its index: before and after the index
// exists.
TEST_F(GeneTableTest, AGeneOfManyProbesDropsEveryRepeat) {
    std::vector<std::string> sequences;
    for (int i = 0; i < 40; ++i) sequences.push_back("S" + std::to_string(i));
    for (size_t i = 0; i < sequences.size(); ++i) {
        ASSERT_TRUE(Insert("G", sequences[i]));
        const ProbeRecord* earlier = nullptr;
        EXPECT_FALSE(Insert("G", sequences[i / 2], &earlier)) << i;
        ASSERT_NE(earlier, nullptr);
        EXPECT_EQ(earlier, &records[2 * (i / 2)]) << i;  // where it was first added
    }
    table.Order();
    EXPECT_EQ(table.FindGene("G")->probes.size(), 40u);
    EXPECT_EQ(table.FindGene("G")->state.probesLeft, 40);
}

TEST_F(GeneTableTest, ANewPreparationStartsFromAnEmptyTable) {
    Build({{"G", "P1"}, {"G", "P2"}, {"H", "P1"}});
    table.FindGene("G")->state.probesLeft = 0;
    // A stopped run leaves its genes behind; the next preparation clears the table before
    // reading again, and a gene of the same name starts afresh.
    table.Clear();
    Build({{"K", "P9"}, {"G", "P1"}});
    EXPECT_EQ(table.FindGene("H"), nullptr);
    EXPECT_EQ(table.QueueCount(), 2);
    EXPECT_EQ(GeneOrder(), (std::vector<std::string>{"K", "G"}));
    EXPECT_EQ(ProbesOf("G"), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(table.FindGene("G")->lastLoop, 0);
}

}  // namespace
