#pragma once

// The features of one or more GFF3 files as a tree, and the cutting of a feature out of its
// genome. Gene records and the rest of the genome are both made from it.

#include <set>
#include <string>
#include <vector>

#include "genedb/GeneSet.h"
#include "genedb/Genome.h"
#include "genedb/Gff3.h"

namespace pembrask::genedb {

// Whether a feature type is the name, ignoring case (files write "CDS", "cds", "Gene").
bool TypeIs(const std::string& type, const char* name);

// A feature: one line, or several lines of one file that share a type and an ID.
struct Feature {
    std::vector<const GffFeature*> lines;
    size_t file = 0;               // index of its file among those read together
    std::vector<size_t> children;  // the features whose Parent names this one, in file order
    std::vector<size_t> parents;   // the features its Parent names
};

class FeatureTree {
public:
    // IDs and Parent links count within their own file: two tools may both number their
    // features "1_1", "1_2", ...
    explicit FeatureTree(const std::vector<const GffFile*>& files);

    const std::vector<Feature>& features() const { return features_; }

    // The attribute of the feature (its first line that has it); else, when inherit is set,
    // of its nearest child or grandchild that has it.
    std::string Value(size_t feature, const char* name, bool inherit) const;

    // The lines whose bases make the feature's sequence, in transcript order (see
    // GenesFromGff), a line repeated word for word counted once.
    std::vector<const GffFeature*> Parts(size_t feature) const;

    // The feature and every feature below it through Parent links.
    std::vector<size_t> WithDescendants(size_t feature) const;

private:
    std::vector<const GffFeature*> RawParts(size_t feature, bool lookIntoTranscript) const;

    std::vector<Feature> features_;
};

// Cuts features out of a genome, noting once each sequence that the annotation names
// differently from the genome.
class FeatureCutter {
public:
    FeatureCutter(const Genome& genome, std::vector<std::string>& notes)
        : genome_(genome), notes_(notes) {}

    // The parts' bases joined in their order, each on its own strand, and where they lie.
    // Returns why they cannot be cut; empty on success.
    std::string Cut(const std::vector<const GffFeature*>& parts, std::string& sequence,
                    std::vector<Stretch>& stretches);

private:
    const Genome& genome_;
    std::vector<std::string>& notes_;
    std::set<std::string> renamed_;
};

}  // namespace pembrask::genedb
