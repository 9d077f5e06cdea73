/*
 * Groups GFF lines into features and links them into a tree of parents and children, one file at a
 * time. From that tree it reads values and the ordered parts of a feature, and it cuts the bases
 * of those parts from a genome. The constructor merges lines that share a type and an ID, then
 * resolves Parent names to the first feature of that ID in the same file. Value looks in a feature
 * and then, when asked to inherit, in its children and grandchildren. Parts picks the lines that
 * make up a feature's sequence and puts them in transcript order. FeatureCutter::Cut joins the
 * bases of those lines.
 */
#include "genedb/FeatureTree.h"

#include <strings.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pembrask::genedb {

namespace {

// The parts in transcript order, a line repeated word for word counted once. A feature may
// be split over hundreds of thousands of lines: the repeats are found by hashing.
std::vector<const GffFeature*> TranscriptOrder(const std::vector<const GffFeature*>& parts) {
    // The key is seqid, start, end and strand, so lines that differ only in their other columns
    // count once.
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
    // Parts are sorted only when all of them lie on one sequence and one strand; otherwise they
    // keep their order in the file.
    const bool oneStrand = std::all_of(unique.begin(), unique.end(), [&](const GffFeature* p) {
        return p->strand == unique.front()->strand && p->seqid == unique.front()->seqid;
    });
    if (oneStrand && unique.size() > 1) {
        // On '-' the starts sort downward, so starts 100, 500, 300 become 500, 300, 100.
        // stable_sort keeps the file order among equal starts.
        const bool minus = unique.front()->strand == '-';
        std::stable_sort(unique.begin(), unique.end(),
                         [minus](const GffFeature* a, const GffFeature* b) {
                             return minus ? a->start > b->start : a->start < b->start;
                         });
    }
    return unique;
}

}  // namespace

// strcasecmp makes "cds" match "CDS".
bool TypeIs(const std::string& type, const char* name) {
    return strcasecmp(type.c_str(), name) == 0;
}

// The ID maps are made anew for each file, so a Parent never links to a feature of another file.
FeatureTree::FeatureTree(const std::vector<const GffFile*>& files) {
    for (size_t file = 0; file < files.size(); ++file) {
        const size_t first = features_.size();
        std::unordered_map<std::string, size_t> byTypeAndId;
        std::unordered_map<std::string, size_t> byId;  // the first feature of each ID
        for (const GffFeature& line : files[file]->features) {
            if (!line.id.empty()) {
                const auto [it, added] =
                    byTypeAndId.emplace(line.type + '\t' + line.id, features_.size());
                // A further line with the same type and ID joins the existing feature, as parts of
                // one feature spread over several lines.
                if (!added) {
                    features_[it->second].lines.push_back(&line);
                    continue;
                }
                // emplace keeps the first feature of each ID of any type, and a Parent link
                // resolves to that one.
                byId.emplace(line.id, features_.size());
            }
            // A line without an ID becomes a feature of its own and cannot be a parent.
            features_.push_back({{&line}, file, {}, {}});
        }
        for (size_t i = first; i < features_.size(); ++i) {
            std::set<size_t> parents;
            for (const GffFeature* line : features_[i].lines) {
                for (const std::string& parent : line->parents) {
                    const auto it = byId.find(parent);
                    // A Parent naming the feature itself, or an unknown ID, is dropped; the set
                    // joins the same parent named on several lines.
                    if (it != byId.end() && it->second != i) parents.insert(it->second);
                }
            }
            for (const size_t parent : parents) {
                features_[parent].children.push_back(i);
                features_[i].parents.push_back(parent);
            }
        }
    }
}

std::string FeatureTree::Value(size_t feature, const char* name, bool inherit) const {
    std::vector<size_t> level = {feature};
    // Depth 0 reads the feature's own lines, depth 1 its children and depth 2 their children. The
    // first non-empty value in that order wins.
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

std::vector<const GffFeature*> FeatureTree::Parts(size_t feature) const {
    return TranscriptOrder(RawParts(feature, true));
}

std::vector<const GffFeature*> FeatureTree::RawParts(size_t feature,
                                                     bool lookIntoTranscript) const {
    const Feature& f = features_[feature];
    // A feature of several lines is its own list of parts.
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
    // More than one exon wins over CDS lines. A single exon or a single CDS falls through to the
    // lines below it.
    if (exons.size() > 1) return exons;
    if (cds.size() > 1) return cds;
    if (transcript && lookIntoTranscript) {
        // Passing false stops after one level, so parts under gene, then mRNA, then exons are
        // found, but none deeper.
        std::vector<const GffFeature*> inner = RawParts(transcriptIndex, false);
        if (inner.size() > 1) return inner;
    }
    return f.lines;
}

std::vector<size_t> FeatureTree::WithDescendants(size_t feature) const {
    // Parent links may loop in a damaged file: each feature is visited once.
    std::vector<size_t> found = {feature};
    std::unordered_set<size_t> seen = {feature};
    // found grows while it is read, so this visits the tree breadth first with the feature itself
    // first.
    for (size_t i = 0; i < found.size(); ++i) {
        for (const size_t child : features_[found[i]].children) {
            if (seen.insert(child).second) found.push_back(child);
        }
    }
    return found;
}

std::string FeatureCutter::Cut(const std::vector<const GffFeature*>& parts, std::string& sequence,
                               std::vector<Stretch>& stretches) {
    // Both outputs are cleared first, so on a failure they hold only the parts cut before it.
    sequence.clear();
    stretches.clear();
    for (const GffFeature* part : parts) {
        const size_t index = genome_.FindIndex(part->seqid);
        if (index == Genome::kNotFound) {
            return "its sequence " + part->seqid + " is not in the genome";
        }
        const Genome::Sequence& source = genome_[index];
        // The renamed_ set makes each differing seqid noted only once.
        if (source.id != part->seqid && renamed_.insert(part->seqid).second) {
            notes_.push_back("sequence " + part->seqid + " of the annotation is " + source.id +
                             " in the genome");
        }
        std::string bases;
        const std::string reason = Genome::Cut(source, part->start, part->end, part->strand, bases);
        if (!reason.empty()) return reason;
        sequence += bases;
        // One stretch for each part, in the order cut, holding the genome index and the part's
        // coordinates.
        stretches.push_back({index, part->start, part->end});
    }
    return "";
}

}  // namespace pembrask::genedb
