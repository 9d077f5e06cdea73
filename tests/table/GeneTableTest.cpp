#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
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
    ProbeEntry* Insert(const std::string& gene, const std::string& sequence,
                       ProbeEntry** earlier = nullptr) {
        return table.InsertProbe(NewRecord(gene, sequence), earlier);
    }
    // Inserts the lines as preparation would and queues the genes.
    void Build(const std::vector<Line>& lines) {
        for (const Line& line : lines) Insert(line.gene, line.sequence);
        table.BuildQueue();
    }

    GeneEntry* Find(const std::string& name) {
        for (GeneEntry* g = table.Bucket(GeneHash(name)); g; g = g->next) {
            if (g->name == name) return g;
        }
        return nullptr;
    }

    std::vector<std::string> QueueOrder() {
        std::vector<std::string> names;
        for (QueueEntry* e = table.QueueHead(); e; e = e->next) names.push_back(e->gene->name);
        return names;
    }

    std::vector<std::string> ChainOf(const std::string& name) {
        std::vector<std::string> names;
        for (GeneEntry* g = table.Bucket(GeneHash(name)); g; g = g->next) names.push_back(g->name);
        return names;
    }

    std::deque<ProbeRecord> records;  // a deque: the table holds pointers into it
    GeneTable table;
};

TEST(GeneHash, KnownBuckets) {
    EXPECT_EQ(GeneHash("ABC"), 263);
    EXPECT_EQ(GeneHash("DNAA"), 1);
    EXPECT_EQ(GeneHash("A"), 65);
    EXPECT_EQ(GeneHash("X9"), 65);
    EXPECT_EQ(GeneHash(""), 0);
    EXPECT_EQ(GeneHash("\xff\xff\xff"), 315);  // bytes above 127 count as unsigned
}

TEST_F(GeneTableTest, ProbesRunInReverseInputOrder) {
    Build({{"G", "P1"}, {"G", "P2"}, {"G", "P3"}});
    GeneEntry* g = Find("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->probeCount, 3);
    EXPECT_EQ(g->probes->record->sequence, "P3");
    EXPECT_EQ(g->probes->next->record->sequence, "P2");
    EXPECT_EQ(g->probes->next->next->record, &records[0]);

    // Each advance moves the queue on to the probe of the line before.
    EXPECT_EQ(g->queueEntry->currentProbe->record->sequence, "P3");
    table.AdvanceGene(g);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->queueEntry->currentProbe->record->sequence, "P2");
    table.AdvanceGene(g);
    EXPECT_EQ(g->queueEntry->currentProbe->record->sequence, "P1");
    EXPECT_EQ(g->probeCount, 1);
    table.AdvanceGene(g);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(table.QueueCount(), 0);
    EXPECT_EQ(table.QueueHead(), nullptr);
    EXPECT_EQ(Find("G"), nullptr);
    // The records stay to tell the outcome.
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(GeneTableTest, DuplicatesAreDroppedWithinAGeneOnly) {
    Build({{"G", "ACGT"}, {"G", "ACGT"}, {"H", "ACGT"}, {"abc", "T"}, {"ABC", "T"}});
    GeneEntry* g = Find("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->probeCount, 1);
    EXPECT_EQ(g->probes->record, &records[0]);  // the first line remains
    ASSERT_NE(Find("H"), nullptr);
    EXPECT_EQ(Find("H")->probes->record->sequence, "ACGT");
    EXPECT_NE(Find("abc"), nullptr);  // names are compared byte for byte
    EXPECT_NE(Find("ABC"), nullptr);
    EXPECT_EQ(table.GenesCreated(), 4);
    EXPECT_EQ(table.QueueCount(), 4);
}

// A gene of many probes finds a repeated one through its index: before and after the index
// exists, and still once probes have been judged and dropped.
TEST_F(GeneTableTest, AGeneOfManyProbesDropsEveryRepeat) {
    std::vector<std::string> sequences;
    for (int i = 0; i < 40; ++i) sequences.push_back("S" + std::to_string(i));
    for (size_t i = 0; i < sequences.size(); ++i) {
        ASSERT_NE(Insert("G", sequences[i]), nullptr);
        ProbeEntry* earlier = nullptr;
        EXPECT_EQ(Insert("G", sequences[i / 2], &earlier), nullptr) << i;
        ASSERT_NE(earlier, nullptr);
        EXPECT_EQ(earlier->record->sequence, sequences[i / 2]);
        EXPECT_EQ(earlier->record, &records[2 * (i / 2)]) << i;  // where it was first added
    }
    GeneEntry* g = Find("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->probeCount, 40);
    // The newest probe goes; its sequence is new to the gene again, the others are not.
    table.PopProbe(g);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(Insert("G", "S39"), nullptr);
    EXPECT_EQ(Insert("G", "S38"), nullptr);
    EXPECT_EQ(g->probeCount, 40);
}

TEST_F(GeneTableTest, QueueStartsAtTheLastBucket) {
    Build({{"B", "x"}, {"A", "y"}, {"ABC", "z"}});
    EXPECT_EQ(QueueOrder(), (std::vector<std::string>{"ABC", "B", "A"}));
}

TEST_F(GeneTableTest, WithinABucketTheGeneCreatedFirstIsQueuedFirst) {
    Build({{"A", "x"}, {"X9", "y"}});
    EXPECT_EQ(ChainOf("A"), (std::vector<std::string>{"X9", "A"}));
    EXPECT_EQ(QueueOrder(), (std::vector<std::string>{"A", "X9"}));
}

TEST_F(GeneTableTest, RemovingAnyGeneOfAChainKeepsTheOthersReachable) {
    // A, X9 and every other name that hashes to 65 share one chain.
    std::vector<std::string> names = {"A"};
    for (char c1 = 'A'; c1 <= 'Z' && names.size() < 4; ++c1) {
        for (char c2 = '0'; c2 <= 'Z'; ++c2) {
            if (GeneHash(std::string{c1, c2}) == 65) names.push_back(std::string{c1, c2});
        }
    }
    ASSERT_GE(names.size(), 4u);
    for (size_t victim = 0; victim < 3; ++victim) {
        GeneTable fresh;
        std::deque<ProbeRecord> freshRecords;
        for (const auto& n : names) {
            ProbeRecord& record = freshRecords.emplace_back();
            record.gene = n;
            record.sequence = "S";
            fresh.InsertProbe(record);
        }
        fresh.BuildQueue();
        // Chain order is the reverse of creation: pick first, middle and last of the chain.
        GeneEntry* gene = fresh.Bucket(65);
        for (size_t i = 0; i < victim; ++i) gene = gene->next;
        const std::string removed = gene->name;
        fresh.RemoveGene(gene);
        EXPECT_EQ(gene, nullptr);
        std::vector<std::string> left;
        for (GeneEntry* g = fresh.Bucket(65); g; g = g->next) left.push_back(g->name);
        EXPECT_EQ(left.size(), names.size() - 1);
        EXPECT_EQ(std::count(left.begin(), left.end(), removed), 0);
        EXPECT_EQ(fresh.QueueCount(), static_cast<int32_t>(names.size() - 1));
    }
}

TEST_F(GeneTableTest, RemovingTheHeadEntryMovesTheQueueHead) {
    Build({{"B", "x"}, {"A", "y"}, {"ABC", "z"}});
    GeneEntry* head = table.QueueHead()->gene;
    QueueEntry* second = table.QueueHead()->next;
    table.RemoveGene(head);
    EXPECT_EQ(table.QueueHead(), second);
    EXPECT_EQ(second->prev, nullptr);
    EXPECT_EQ(table.QueueCount(), 2);

    GeneEntry* a = Find("A");
    GeneEntry* b = Find("B");
    table.RemoveGene(a);
    table.RemoveGene(b);
    EXPECT_EQ(table.QueueHead(), nullptr);
    EXPECT_EQ(table.QueueCount(), 0);
}

TEST_F(GeneTableTest, ANewPreparationStartsFromAnEmptyTable) {
    Build({{"G", "P1"}, {"G", "P2"}, {"H", "P1"}});
    // A stopped run leaves genes and queue entries behind; the next preparation clears the
    // table before reading again.
    table.Clear();
    Build({{"K", "P9"}});
    EXPECT_EQ(Find("G"), nullptr);
    EXPECT_EQ(Find("H"), nullptr);
    EXPECT_EQ(table.QueueCount(), 1);
    EXPECT_EQ(table.GenesCreated(), 1);
    EXPECT_EQ(QueueOrder(), (std::vector<std::string>{"K"}));
}

}  // namespace
