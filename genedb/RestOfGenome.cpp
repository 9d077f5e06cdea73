#include "genedb/RestOfGenome.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pembrask::genedb {

namespace {

using Span = std::pair<int64_t, int64_t>;  // start, end: 1-based, inclusive

// What describes a whole sequence rather than a stretch of it.
bool IsWholeSequenceType(const std::string& type) {
    for (const char* whole : {"region", "chromosome", "plasmid", "source", "contig", "supercontig",
                              "scaffold", "databank_entry"}) {
        if (TypeIs(type, whole)) return true;
    }
    return false;
}

// An alignment of another sequence to the genome (NCBI's cDNA_match, EST_match, ...), which
// annotates no feature of the genome itself.
bool IsAlignmentType(const std::string& type) {
    const auto endsWith = [&type](const std::string& end) {
        return type.size() >= end.size() &&
               TypeIs(type.substr(type.size() - end.size()), end.c_str());
    };
    return endsWith("match") || endsWith("match_part");
}

// Whether the feature lies below another feature (through Parent links) that is not a whole
// sequence: it is then a part of that one's record.
bool IsPartOfAnother(const FeatureTree& tree, size_t feature) {
    const std::vector<Feature>& features = tree.features();
    std::vector<size_t> ancestors = features[feature].parents;
    std::unordered_set<size_t> seen(ancestors.begin(), ancestors.end());
    for (size_t i = 0; i < ancestors.size(); ++i) {
        if (!IsWholeSequenceType(features[ancestors[i]].lines.front()->type)) return true;
        for (const size_t parent : features[ancestors[i]].parents) {
            if (seen.insert(parent).second) ancestors.push_back(parent);
        }
    }
    return false;
}

std::string FeatureName(const FeatureTree& tree, size_t feature) {
    std::string name;
    for (const char* attribute : {"Name", "gene", "locus_tag", "mobile_element_type"}) {
        name = tree.Value(feature, attribute, false);
        if (!name.empty()) break;
    }
    // NCBI writes "insertion sequence:IS1181": the element is the part after the type.
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) {
        name = name.substr(colon + 1);
    }
    if (name.empty()) name = tree.Value(feature, "rpt_family", false);
    std::replace(name.begin(), name.end(), ':', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    const std::string& type = tree.features()[feature].lines.front()->type;
    return name.empty() ? type : type + ':' + name;
}

// The words after the name: the product (an RNA's may sit on its exon child), else the note.
std::string Description(const FeatureTree& tree, size_t feature) {
    std::string text = tree.Value(feature, "product", true);
    if (text.empty()) text = tree.Value(feature, "Note", false);
    if (text.empty()) text = tree.Value(feature, "note", false);
    return text;
}

// start..end of a sequence of the genome as a title shows it: on a circle, an end past the
// length is written as where it lies after the origin.
std::string Place(const Genome& genome, size_t sequence, int64_t start, int64_t end) {
    const auto length = static_cast<int64_t>(genome[sequence].bases.size());
    if (start > length) {
        start -= length;
        end -= length;
    }
    std::string place;
    if (genome.size() > 1) place = ShortSequenceName(genome[sequence].id) + ':';
    return place + std::to_string(start) + '-' + std::to_string(end > length ? end - length : end);
}

// The bases of each genome sequence that some record holds, as sorted, disjoint spans.
class Coverage {
public:
    Coverage(const Genome& genome, const std::vector<GeneRecord>& records)
        : genome_(genome), spans_(genome.size()) {
        for (const GeneRecord& record : records) {
            for (const Stretch& s : record.stretches) {
                const auto length = static_cast<int64_t>(genome[s.sequence].bases.size());
                if (s.end > length) {
                    spans_[s.sequence].push_back({s.start, length});
                    spans_[s.sequence].push_back({1, s.end - length});
                } else {
                    spans_[s.sequence].push_back({s.start, s.end});
                }
            }
        }
        for (std::vector<Span>& spans : spans_) {
            std::sort(spans.begin(), spans.end());
            std::vector<Span> merged;
            for (const Span& span : spans) {
                if (!merged.empty() && span.first <= merged.back().second + 1) {
                    merged.back().second = std::max(merged.back().second, span.second);
                } else {
                    merged.push_back(span);
                }
            }
            spans = std::move(merged);
        }
    }

    // The stretches of start..end that no record holds, numbered as start and end are (an end
    // past the length of a circle reads the sequence's start again).
    std::vector<Span> Free(size_t sequence, int64_t start, int64_t end) const {
        const std::vector<Span>& spans = spans_[sequence];
        const auto length = static_cast<int64_t>(genome_[sequence].bases.size());
        std::vector<Span> free;
        int64_t next = start;  // the first base not yet looked at
        for (const int64_t offset : {int64_t{0}, length}) {
            if (offset > 0 && end <= length) break;
            auto it =
                std::lower_bound(spans.begin(), spans.end(), Span{next - offset, 0},
                                 [](const Span& a, const Span& b) { return a.second < b.first; });
            for (; it != spans.end() && it->first + offset <= end; ++it) {
                if (it->first + offset > next) free.push_back({next, it->first + offset - 1});
                next = std::max(next, it->second + offset + 1);
            }
        }
        if (next <= end) free.push_back({next, end});
        return free;
    }

private:
    const Genome& genome_;
    std::vector<std::vector<Span>> spans_;
};

// The record of one stretch, read on the strand; none (only counted) when too short to search.
void AddStretch(const Genome& genome, const Stretch& where, char strand, RecordKind kind,
                const std::string& name, const std::string& description, size_t line, size_t file,
                GeneSet& genes) {
    if (where.end - where.start + 1 < kShortestSearchable) {
        ++genes.shortStretches;
        return;
    }
    const auto length = static_cast<int64_t>(genome[where.sequence].bases.size());
    Stretch cut = where;
    if (cut.start > length) {
        cut.start -= length;
        cut.end -= length;
    }
    GeneRecord record{line, "", "", "", kind, file, {cut}};
    Genome::Cut(genome[where.sequence], cut.start, cut.end, strand, record.sequence);
    record.title =
        MakeTitle(name + ':' + Place(genome, cut.sequence, cut.start, cut.end), "", description);
    record.locus = record.title.substr(0, record.title.find(' '));
    genes.records.push_back(std::move(record));
}

void AddFeature(const FeatureTree& tree, size_t feature, const Coverage& genesHold,
                const Genome& genome, FeatureCutter& cutter, GeneSet& genes) {
    const Feature& f = tree.features()[feature];
    const GffFeature& first = *f.lines.front();
    const std::string name = FeatureName(tree, feature);
    const std::string description = Description(tree, feature);
    const std::vector<const GffFeature*> parts = tree.Parts(feature);
    std::string sequence;
    std::vector<Stretch> stretches;
    const std::string reason = cutter.Cut(parts, sequence, stretches);
    if (!reason.empty()) {
        const std::string where = std::to_string(first.start) + '-' + std::to_string(first.end);
        genes.skipped.push_back({first.line, name + ':' + where, reason, f.file});
        return;
    }

    std::vector<std::vector<Span>> free;
    bool whole = true;
    for (const Stretch& s : stretches) {
        free.push_back(genesHold.Free(s.sequence, s.start, s.end));
        whole = whole && free.back().size() == 1 && free.back()[0] == Span{s.start, s.end};
    }
    if (!whole) {
        for (size_t i = 0; i < stretches.size(); ++i) {
            for (const Span& span : free[i]) {
                AddStretch(genome, {stretches[i].sequence, span.first, span.second},
                           parts[i]->strand, RecordKind::Feature, name, description, first.line,
                           f.file, genes);
            }
        }
        return;
    }
    if (stretches.size() == 1) {
        AddStretch(genome, stretches[0], parts[0]->strand, RecordKind::Feature, name, description,
                   first.line, f.file, genes);
        return;
    }
    // A feature in several parts, none of which a gene holds, reads as the genes do: its
    // parts joined. Its place spans them all.
    if (static_cast<int64_t>(sequence.size()) < kShortestSearchable) {
        ++genes.shortStretches;
        return;
    }
    int64_t low = stretches[0].start;
    int64_t high = stretches[0].end;
    for (const Stretch& s : stretches) {
        if (s.sequence != stretches[0].sequence) continue;
        low = std::min(low, s.start);
        high = std::max(high, s.end);
    }
    const std::string title =
        MakeTitle(name + ':' + Place(genome, stretches[0].sequence, low, high), "", description);
    genes.records.push_back({first.line, title.substr(0, title.find(' ')), title,
                             std::move(sequence), RecordKind::Feature, f.file,
                             std::move(stretches)});
}

}  // namespace

void AddRestOfGenome(const FeatureTree& tree, const std::vector<bool>& isGene, const Genome& genome,
                     FeatureCutter& cutter, GeneSet& genes) {
    const Coverage genesHold(genome, genes.records);
    const std::vector<Feature>& features = tree.features();
    for (size_t i = 0; i < features.size(); ++i) {
        const std::string& type = features[i].lines.front()->type;
        if (isGene[i] || IsWholeSequenceType(type) || IsAlignmentType(type) ||
            IsPartOfAnother(tree, i)) {
            continue;
        }
        AddFeature(tree, i, genesHold, genome, cutter, genes);
    }

    const Coverage recordsHold(genome, genes.records);
    for (size_t s = 0; s < genome.size(); ++s) {
        const auto length = static_cast<int64_t>(genome[s].bases.size());
        if (length == 0) continue;
        std::vector<Span> free = recordsHold.Free(s, 1, length);
        if (genome[s].circular && free.size() > 1 && free.front().first == 1 &&
            free.back().second == length) {
            free.back().second = length + free.front().second;
            free.erase(free.begin());
        }
        for (const Span& span : free) {
            AddStretch(genome, {s, span.first, span.second}, '+', RecordKind::Intergenic,
                       "intergenic", "", 0, 0, genes);
        }
    }
}

}  // namespace pembrask::genedb
