#include "genedb/GffGenes.h"

#include <strings.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace pembrask::genedb {

namespace {

bool TypeIs(const std::string& type, const char* name) {
    return strcasecmp(type.c_str(), name) == 0;
}

bool IsGeneType(const std::string& type) {
    return TypeIs(type, "gene") || TypeIs(type, "pseudogene");
}

// What stands for the genes of a file without gene features.
bool IsStandInType(const std::string& type) {
    return TypeIs(type, "CDS") || TypeIs(type, "rRNA") || TypeIs(type, "tRNA") ||
           TypeIs(type, "tmRNA");
}

// A feature of the file: one line, or several lines that share a type and an ID.
struct Feature {
    std::vector<const GffFeature*> lines;
    std::vector<size_t> children;  // the features whose Parent names this one, in file order
};

class FeatureTree {
public:
    explicit FeatureTree(const GffFile& gff) {
        std::unordered_map<std::string, size_t> byTypeAndId;
        for (const GffFeature& line : gff.features) {
            if (!line.id.empty()) {
                const auto [it, added] =
                    byTypeAndId.emplace(line.type + '\t' + line.id, features_.size());
                if (!added) {
                    features_[it->second].lines.push_back(&line);
                    continue;
                }
                byId_.emplace(line.id, features_.size());
            }
            features_.push_back({{&line}, {}});
        }
        for (size_t i = 0; i < features_.size(); ++i) {
            std::set<size_t> parents;
            for (const GffFeature* line : features_[i].lines) {
                for (const std::string& parent : line->parents) {
                    const auto it = byId_.find(parent);
                    if (it != byId_.end() && it->second != i) parents.insert(it->second);
                }
            }
            for (const size_t parent : parents) features_[parent].children.push_back(i);
        }
    }

    const std::vector<Feature>& features() const { return features_; }

    // The attribute of the feature (its first line that has it); else, when inherit is set,
    // of its nearest child or grandchild that has it.
    std::string Value(size_t feature, const char* name, bool inherit) const {
        std::vector<size_t> level = {feature};
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<size_t> next;
            for (const size_t f : level) {
                for (const GffFeature* line : features_[f].lines) {
                    const std::string& value = line->Value(name);
                    if (!value.empty()) return value;
                }
                next.insert(next.end(), features_[f].children.begin(), features_[f].children.end());
            }
            if (!inherit) break;
            level = std::move(next);
        }
        return "";
    }

    // The lines whose bases make the feature's sequence (see GenesFromGff).
    std::vector<const GffFeature*> Parts(size_t feature, bool lookIntoTranscript = true) const {
        const Feature& f = features_[feature];
        if (f.lines.size() > 1) return f.lines;
        std::vector<const GffFeature*> exons;
        std::vector<const GffFeature*> cds;
        const Feature* transcript = nullptr;
        size_t transcriptIndex = 0;
        for (const size_t child : f.children) {
            for (const GffFeature* line : features_[child].lines) {
                if (TypeIs(line->type, "exon")) {
                    exons.push_back(line);
                } else if (TypeIs(line->type, "CDS")) {
                    cds.push_back(line);
                } else if (!transcript) {
                    transcript = &features_[child];
                    transcriptIndex = child;
                }
            }
        }
        if (exons.size() > 1) return exons;
        if (cds.size() > 1) return cds;
        if (transcript && lookIntoTranscript) {
            std::vector<const GffFeature*> inner = Parts(transcriptIndex, false);
            if (inner.size() > 1) return inner;
        }
        return f.lines;
    }

private:
    std::vector<Feature> features_;
    std::unordered_map<std::string, size_t> byId_;  // the first feature of each ID
};

// The parts in transcript order, a line repeated word for word counted once. A feature may
// be split over hundreds of thousands of lines: the repeats are found by hashing.
std::vector<const GffFeature*> TranscriptOrder(std::vector<const GffFeature*> parts) {
    std::vector<const GffFeature*> unique;
    std::unordered_set<std::string> seen;
    for (const GffFeature* part : parts) {
        std::string where = part->seqid;
        where += '\t';
        where += std::to_string(part->start);
        where += '\t';
        where += std::to_string(part->end);
        where += part->strand;
        if (seen.insert(std::move(where)).second) unique.push_back(part);
    }
    const bool oneStrand = std::all_of(unique.begin(), unique.end(), [&](const GffFeature* p) {
        return p->strand == unique.front()->strand && p->seqid == unique.front()->seqid;
    });
    if (oneStrand && unique.size() > 1) {
        const bool minus = unique.front()->strand == '-';
        std::stable_sort(unique.begin(), unique.end(),
                         [minus](const GffFeature* a, const GffFeature* b) {
                             return minus ? a->start > b->start : a->start < b->start;
                         });
    }
    return unique;
}

}  // namespace

GeneSet GenesFromGff(const GffFile& gff, Genome& genome) {
    GeneSet genes;
    for (const GffProblem& problem : gff.malformed) {
        genes.skipped.push_back({problem.line, "", problem.reason});
    }
    for (const GffFeature& line : gff.features) {
        if (line.Value("Is_circular") == "true") genome.MarkCircular(line.seqid);
    }

    const FeatureTree tree(gff);
    const std::vector<Feature>& features = tree.features();
    const bool haveGenes = std::any_of(features.begin(), features.end(), [](const Feature& f) {
        return IsGeneType(f.lines.front()->type);
    });
    genes.source = haveGenes ? "its gene features"
                             : "its CDS, rRNA, tRNA and tmRNA features (it has no gene features)";

    std::set<std::string> renamedSeqids;
    for (size_t i = 0; i < features.size(); ++i) {
        const GffFeature& first = *features[i].lines.front();
        if (haveGenes ? !IsGeneType(first.type) : !IsStandInType(first.type)) continue;

        std::string locus = tree.Value(i, "locus_tag", true);
        if (locus.empty()) locus = first.id;
        if (locus.empty()) {
            locus =
                first.seqid + ':' + std::to_string(first.start) + ".." + std::to_string(first.end);
        }
        std::string gene = tree.Value(i, "gene", true);
        if (gene.empty() && IsGeneType(first.type)) gene = tree.Value(i, "Name", false);
        const std::string title = MakeTitle(locus, gene, tree.Value(i, "product", true));
        const std::string name = title.substr(0, title.find(' '));

        std::string sequence;
        std::string reason;
        for (const GffFeature* part : TranscriptOrder(tree.Parts(i))) {
            const Genome::Sequence* source = genome.Find(part->seqid);
            if (!source) {
                reason = "its sequence " + part->seqid + " is not in the genome";
                break;
            }
            if (source->id != part->seqid && renamedSeqids.insert(part->seqid).second) {
                genes.notes.push_back("sequence " + part->seqid + " of the annotation is " +
                                      source->id + " in the genome");
            }
            std::string bases;
            reason = Genome::Cut(*source, part->start, part->end, part->strand, bases);
            if (!reason.empty()) break;
            sequence += bases;
        }
        if (!reason.empty()) {
            genes.skipped.push_back({first.line, name, reason});
            continue;
        }
        genes.records.push_back({first.line, name, title, std::move(sequence)});
    }
    std::stable_sort(
        genes.skipped.begin(), genes.skipped.end(),
        [](const SkippedFeature& a, const SkippedFeature& b) { return a.line < b.line; });
    return genes;
}

}  // namespace pembrask::genedb
