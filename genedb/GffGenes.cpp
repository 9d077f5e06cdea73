/*
 * Turns parsed GFF files and a genome into a GeneSet. Malformed lines become skipped entries,
 * Is_circular flags are applied to the genome, and a FeatureTree groups the features of all the
 * files. In a file that has any gene or pseudogene features, those become records; otherwise its
 * CDS, rRNA, tRNA and tmRNA features do. Each record is titled from its attributes and cut by one
 * FeatureCutter, which writes its notes into the set. When asked, the rest of the genome is added,
 * and the skipped entries end up ordered by file and line.
 */
#include "genedb/GffGenes.h"

#include <algorithm>

#include "genedb/FeatureTree.h"
#include "genedb/RestOfGenome.h"

namespace pembrask::genedb {

namespace {

bool IsGeneType(const std::string& type) {
    return TypeIs(type, "gene") || TypeIs(type, "pseudogene");
}

// What stands for the genes of a file without gene features.
bool IsStandInType(const std::string& type) {
    return TypeIs(type, "CDS") || TypeIs(type, "rRNA") || TypeIs(type, "tRNA") ||
           TypeIs(type, "tmRNA");
}

std::string GeneLocus(const FeatureTree& tree, size_t feature) {
    const GffFeature& first = *tree.features()[feature].lines.front();
    // The locus_tag may come from a descendant, so a gene line without one takes its CDS's.
    // Failing that, the first line's ID is used, then the position.
    std::string locus = tree.Value(feature, "locus_tag", true);
    if (locus.empty()) locus = first.id;
    if (locus.empty()) {
        locus = ShortSequenceName(first.seqid) + '_' + std::to_string(first.start) + ".." +
                std::to_string(first.end);
    }
    // Colons become '_', so "gene:b0001" reads "gene_b0001".
    std::replace(locus.begin(), locus.end(), ':', '_');
    return locus;
}

}  // namespace

GeneSet GenesFromGff(const std::vector<const GffFile*>& files, Genome& genome, GenomeRest rest) {
    GeneSet genes;
    for (size_t file = 0; file < files.size(); ++file) {
        for (const GffProblem& problem : files[file]->malformed) {
            genes.skipped.push_back({problem.line, "", problem.reason, file});
        }
        for (const GffFeature& line : files[file]->features) {
            // This runs for every line before any cut, since Genome::Cut lets a stretch cross the
            // origin only on a sequence already marked.
            if (line.Value("Is_circular") == "true") genome.MarkCircular(line.seqid);
        }
    }

    const FeatureTree tree(files);
    const std::vector<Feature>& features = tree.features();
    // The choice is per file, so a file with gene features and one without can be read together.
    std::vector<bool> fileHasGenes(files.size(), false);
    for (const Feature& feature : features) {
        if (IsGeneType(feature.lines.front()->type)) fileHasGenes[feature.file] = true;
    }
    for (const bool haveGenes : fileHasGenes) {
        genes.sources.push_back(
            haveGenes ? "its gene features"
                      : "its CDS, rRNA, tRNA and tmRNA features (it has no gene features)");
    }

    FeatureCutter cutter(genome, genes.notes);
    std::vector<bool> isGene(features.size(), false);
    for (size_t i = 0; i < features.size(); ++i) {
        const GffFeature& first = *features[i].lines.front();
        const bool haveGenes = fileHasGenes[features[i].file];
        // A feature's own type decides, so a CDS under a gene gives no record of its own; its
        // attributes still reach the gene through inheritance.
        if (haveGenes ? !IsGeneType(first.type) : !IsStandInType(first.type)) continue;
        isGene[i] = true;

        std::string gene = tree.Value(i, "gene", true);
        // Name is read from the feature itself only, while gene and product may also come from
        // descendants.
        if (gene.empty()) gene = tree.Value(i, "Name", false);
        const std::string title =
            MakeTitle(GeneLocus(tree, i), gene, tree.Value(i, "product", true));
        // The name is the locus as MakeTitle made it one word, so name and title agree.
        const std::string name = title.substr(0, title.find(' '));

        GeneRecord record{first.line, name, title, "", RecordKind::Gene, features[i].file, {}};
        const std::string reason = cutter.Cut(tree.Parts(i), record.sequence, record.stretches);
        // isGene stays set for a feature that could not be cut.
        if (!reason.empty()) {
            genes.skipped.push_back({first.line, name, reason, features[i].file});
            continue;
        }
        genes.records.push_back(std::move(record));
    }
    if (rest == GenomeRest::Added) AddRestOfGenome(tree, isGene, genome, cutter, genes);
    // stable_sort keeps entries from the same line in the order they were added.
    std::stable_sort(genes.skipped.begin(), genes.skipped.end(),
                     [](const SkippedFeature& a, const SkippedFeature& b) {
                         return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    return genes;
}

GeneSet GenesFromGff(const GffFile& gff, Genome& genome) {
    // A single file, with the rest of the genome left out.
    return GenesFromGff(std::vector<const GffFile*>{&gff}, genome, GenomeRest::LeftOut);
}

}  // namespace pembrask::genedb
