// pembrask-cli makedb: the gene database a run searches, from a genome and its annotation.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "cli/Cli.h"
#include "genedb/BlastDatabase.h"
#include "genedb/CdsFasta.h"
#include "genedb/DatabaseSwap.h"
#include "genedb/GffGenes.h"
#include "genedb/TextFile.h"
#include "process/ChildProcess.h"
#include "process/Signals.h"

namespace pembrask::cli {

namespace {

using namespace pembrask::genedb;

// Shown for --help. Exit status 1 is kExitFailure and 2 is kExitUsage, as MakeDb returns them.
constexpr const char* kHelp =
    "Usage: pembrask-cli makedb --genome GENOME.fasta[.gz] --gff ANNOTATION.gff3[.gz]\n"
    "                           [--gff MORE.gff]... [--genes-only] --out DB\n"
    "       pembrask-cli makedb --gff PROKKA.gff [--gff MORE.gff]... --out DB\n"
    "       pembrask-cli makedb --cds CDS_FROM_GENOMIC.fna[.gz] --out DB\n"
    "\n"
    "Builds the BLAST nucleotide database that a run searches: one record per gene titled\n"
    "\"LOCUS GENE product words\" (the hit summary shows the second word) and, made from a\n"
    "genome, records for the rest of the genome, so that a probe that also binds an rRNA, a\n"
    "tRNA, an IS element or DNA between genes is caught. BLAST+ makeblastdb makes it without\n"
    "-parse_seqids, so that a hit's definition line is the whole title.\n"
    "\n"
    "  --genome FILE      the genome as FASTA, gzip-compressed or not; the annotation's\n"
    "                     sequence names (column 1) are the first words of its titles. May be\n"
    "                     left out when an annotation ends in a ##FASTA section (prokka): the\n"
    "                     first such section is the genome. Refused when two records share a\n"
    "                     name or a sequence holds a character that is no nucleotide code ('*',\n"
    "                     '-', '.', a digit): the annotation's positions would not find the\n"
    "                     right bases.\n"
    "  --gff FILE         the annotation as GFF3 (NCBI, prokka, prodigal -f gff, barrnap). One\n"
    "                     record per gene feature (and pseudogene); a file without gene\n"
    "                     features gives one per CDS, rRNA, tRNA and tmRNA feature. LOCUS is the\n"
    "                     locus_tag, else the ID, else where the feature lies\n"
    "                     (SEQUENCE_START..END), with '_' for ':'; GENE the gene attribute,\n"
    "                     else the Name, else LOCUS; the product comes from the feature or its\n"
    "                     CDS or RNA child. The sequence reads along the gene (reverse\n"
    "                     complement on the minus strand); a gene in several parts (lines\n"
    "                     sharing an ID, several exons, a CDS in several lines) gives its parts\n"
    "                     joined 5' to 3'. Give --gff again to read more files together, each\n"
    "                     on its own terms: 'barrnap genome.fa > rrna.gff' adds the rRNA genes\n"
    "                     that prodigal's file lacks.\n"
    "  --genes-only       leave the rest of the genome out (below)\n"
    "  --cds FILE         instead of --genome and --gff: NCBI's cds_from_genomic.fna or\n"
    "                     rna_from_genomic.fna, titles with [locus_tag=..] [gene=..]\n"
    "                     [protein=..] or [product=..]; sequences taken as they are. There is no\n"
    "                     genome, so the database holds the genes alone.\n"
    "  --out DB           the database to write, as it is named in the settings (db/NAME):\n"
    "                     the alias DB.nal and the folder .NAME.makedb-XXXXXX of its volume\n"
    "                     (database title NAME; the folder DB is in is made when missing)\n"
    "  --makeblastdb PROGRAM\n"
    "                     the makeblastdb to run (default: makeblastdb found on PATH)\n"
    "\n"
    "The rest of the genome (unless --genes-only), after the genes:\n"
    "  TYPE:NAME:PLACE    every other feature of the annotation, read on its own strand: RNA\n"
    "                     genes, repeat regions, mobile elements, ... (not a gene's parts such\n"
    "                     as its mRNA, exon or CDS, nor region, chromosome, source or contig\n"
    "                     lines, nor alignments such as cDNA_match). NAME is its Name, gene,\n"
    "                     locus_tag, mobile_element_type or rpt_family, left out when it has\n"
    "                     none; e.g. \"repeat_region:CRISPR:5400-5520\". A gene's bases are\n"
    "                     left out of it: a feature that a gene cuts into stretches gives one\n"
    "                     record per stretch.\n"
    "  intergenic:PLACE   every stretch of each genome sequence that no other record holds,\n"
    "                     on the plus strand; e.g. \"intergenic:1200340-1201512\".\n"
    "PLACE is START-END, 1-based and inclusive, preceded by the sequence's name when the\n"
    "genome has several (\"intergenic:NC_003140.1:1-154\"). On a circular sequence\n"
    "(Is_circular=true) the stretch across the origin is one record, its END below its START.\n"
    "Stretches under 11 bases (blastn's word size: no search can start in them) are left out\n"
    "and counted. Each title is \"NAME NAME product words\". A first word with a ':' names no\n"
    "gene: a run judges hits on these records by the specificity rule like any other, and\n"
    "never takes one for a probe's own gene.\n"
    "\n"
    "Prints the number of genes and of other records written, every feature skipped with the\n"
    "reason (a sequence name that is not in the genome, past the end of its sequence, zero\n"
    "length, no sequence, a strand other than '+', '-' or '.', a blank locus_tag, a line that\n"
    "is no feature) and the names (LOCUS) that more than one record has: those records are all\n"
    "kept. The settings play no part. An older database of that name is replaced only when\n"
    "makeblastdb succeeds: a failure leaves it as it was. DB.nal names the new volume, kept\n"
    "in the build folder .NAME.makedb-XXXXXX beside it, and is renamed over the old one in\n"
    "one step, so that a search reads the old database or the new one, never a mixture of\n"
    "both; the old database's files go then. Ended by Ctrl-C, SIGTERM or SIGHUP, makedb\n"
    "removes its build folder, and it removes those an earlier makedb killed left.\n"
    "\n"
    "Exit status: 0 when the database was made; 1 when a file cannot be read, the genome is\n"
    "refused, no gene was found or makeblastdb failed; 2 when the command line is wrong.\n";

// Filled by ParseArgs. gff keeps every --gff in command-line order, and makeblastdb is resolved
// later through FindProgram.
struct MakeDbArgs {
    std::string genome;
    std::vector<std::string> gff;
    std::string cds;
    std::string out;
    std::string makeblastdb = "makeblastdb";
    bool genesOnly = false;
};

// Parses the command's own arguments; returns an error message, empty on success.
std::string ParseArgs(const std::vector<std::string>& args, MakeDbArgs& parsed) {
    // Holds each --gff value only until the match is copied into parsed.gff, so later files do not
    // overwrite earlier ones.
    std::string gff;  // each --gff in turn
    // One entry per option taking a value. value points at the field to fill; seen lets a second
    // use of a non-repeatable option be refused.
    struct Option {
        const char* name;
        std::string* value;
        bool repeatable;
        bool seen;
    };
    Option options[] = {{"--genome", &parsed.genome, false, false},
                        {"--gff", &gff, true, false},
                        {"--cds", &parsed.cds, false, false},
                        {"--out", &parsed.out, false, false},
                        {"--makeblastdb", &parsed.makeblastdb, false, false}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--genes-only") {
            parsed.genesOnly = true;
            continue;
        }
        Option* matched = nullptr;
        std::string value;
        // Each option matches either as "--name VALUE" or as "--name=VALUE". Comparing with name
        // plus "=" keeps "--gffx" from matching "--gff".
        for (Option& option : options) {
            const std::string name = option.name;
            if (arg == name) {
                if (i + 1 >= args.size()) return name + " needs a value";
                // The separate form takes the next argument even if it starts with '-'.
                value = args[++i];
            } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
                value = arg.substr(name.size() + 1);
            } else {
                continue;
            }
            matched = &option;
            break;
        }
        if (!matched) {
            // No positional argument is accepted. The message says whether it looked like an
            // option.
            if (!arg.empty() && arg[0] == '-') return "unknown option '" + arg + "'";
            return "unexpected argument '" + arg + "'";
        }
        // Only --gff may repeat. A second --genome, --cds, --out or --makeblastdb is refused.
        if (matched->seen && !matched->repeatable) {
            return std::string(matched->name) + " given twice";
        }
        // Refused in both forms: "--out=" and "--out ''" give "--out needs a value".
        if (value.empty()) return std::string(matched->name) + " needs a value";
        matched->seen = true;
        *matched->value = value;
        // Identified by address, since only the --gff entry points at the local gff.
        if (matched->value == &gff) parsed.gff.push_back(value);
    }
    // All checks below run after the whole command line is read, so option order does not matter.
    if (parsed.out.empty()) return "missing --out DB";
    // "db/" would leave an empty database name.
    if (parsed.out.back() == '/') return "--out names a folder; give the database as FOLDER/NAME";
    // BLAST+ splits database names at blanks (the folder may hold them: makeblastdb runs there).
    const std::string name = parsed.out.substr(parsed.out.rfind('/') + 1);
    if (name.find_first_of(" \t") != std::string::npos) {
        return "--out: a BLAST database name cannot hold blanks ('" + name + "')";
    }
    // Exactly one source of genes is required. --genome is optional with --gff, since an
    // annotation may carry its own ##FASTA section.
    if (parsed.gff.empty() && parsed.cds.empty())
        return "give --gff FILE (with --genome) or --cds FILE";
    if (!parsed.gff.empty() && !parsed.cds.empty()) return "--gff and --cds exclude each other";
    if (!parsed.cds.empty() && !parsed.genome.empty()) {
        return "--genome goes with --gff; a --cds file holds the sequences itself";
    }
    return "";
}

// Reads a FASTA file; false after a one-line message on err.
bool ReadFastaFile(const std::string& path, std::vector<FastaRecord>& records, std::ostream& err) {
    std::string text;
    std::string error;
    if (!ReadTextFile(path, text, error)) {
        PrintError(err, error);
        return false;
    }
    FastaText fasta = ParseFasta(text);
    // strayLine is nonzero when text comes before the first title line; it holds that line's
    // number.
    if (fasta.strayLine) {
        PrintError(err, path + " is not FASTA: line " + std::to_string(fasta.strayLine) +
                            " comes before any title line ('>')");
        return false;
    }
    // An empty file, or one with only blank lines, is refused here rather than giving an empty
    // database.
    if (fasta.records.empty()) {
        PrintError(err, path + " holds no FASTA record");
        return false;
    }
    records = std::move(fasta.records);
    return true;
}

// Reads the annotations and their genome; false after a one-line message on err.
bool GenesOfAnnotation(const MakeDbArgs& args, GeneSet& genes, std::ostream& out,
                       std::ostream& err) {
    // Every annotation is read and parsed before the genome, so the first one with a ##FASTA
    // section can be chosen below.
    std::vector<GffFile> files;
    for (const std::string& path : args.gff) {
        std::string text;
        std::string error;
        if (!ReadTextFile(path, text, error)) {
            PrintError(err, error);
            return false;
        }
        files.push_back(ParseGff3(text));
    }
    std::vector<FastaRecord> sequences;
    std::string genomeName;
    const auto withFasta =
        std::find_if(files.begin(), files.end(), [](const GffFile& f) { return f.hasFasta; });
    // An explicit --genome wins over any ##FASTA section in the annotations.
    if (!args.genome.empty()) {
        if (!ReadFastaFile(args.genome, sequences, err)) return false;
        genomeName = args.genome;
    } else if (withFasta != files.end()) {
        // files was filled in the order of args.gff, so the iterator's offset names the matching
        // path.
        const std::string& path = args.gff[static_cast<size_t>(withFasta - files.begin())];
        FastaText fasta = ParseFasta(withFasta->fasta, withFasta->fastaLine);
        sequences = std::move(fasta.records);
        genomeName = "the ##FASTA section of " + path;
        withFasta->fasta.clear();
        if (sequences.empty()) {
            PrintError(err, "the ##FASTA section of " + path + " holds no sequence");
            return false;
        }
    } else {
        PrintError(err, args.gff.front() +
                            (args.gff.size() == 1 ? " has" : " and the other annotations have") +
                            " no ##FASTA section: give the genome with --genome FILE");
        return false;
    }
    // A non-empty problem ends the command before any gene is read from the annotations.
    if (const std::string problem = GenomeProblem(sequences, genomeName); !problem.empty()) {
        PrintError(err, problem);
        return false;
    }
    // The sequences are moved into the Genome, which the annotations are then read against.
    Genome genome(std::move(sequences));
    std::vector<const GffFile*> annotations;
    // Pointers into files, which outlives the GenesFromGff call in this function.
    for (const GffFile& file : files) annotations.push_back(&file);
    genes =
        GenesFromGff(annotations, genome, args.genesOnly ? GenomeRest::LeftOut : GenomeRest::Added);
    for (size_t i = 0; i < args.gff.size(); ++i) {
        // sources is indexed like args.gff: entry i describes what file i gave one record for.
        out << "Annotation: " << args.gff[i] << ", one record for each of " << genes.sources[i]
            << "\n";
    }
    out << "Genome: " << genomeName << " (" << genome.size()
        << (genome.size() == 1 ? " sequence)\n" : " sequences)\n");
    return true;
}

// For example, (1, "gene", "genes") gives "1 gene" and (0, "gene", "genes") gives "0 genes".
std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// Parses the arguments, finds makeblastdb, then reads genes from a --cds file or from the
// annotations and genome. It prints counts, notes, skipped lines and repeated names. It stops with
// status 1 if no gene record was made. Only then does it build the database with signals watched,
// and print a summary.
int MakeDb(const CommonOptions& /*options*/, const std::vector<std::string>& rawArgs,
           std::ostream& out, std::ostream& err) {
    MakeDbArgs args;
    const std::string usageError = ParseArgs(rawArgs, args);
    if (!usageError.empty()) {
        PrintError(err, "makedb: " + usageError + " (see 'pembrask-cli makedb --help')");
        return kExitUsage;
    }
    // Looked for first: a missing BLAST+ should not wait for a genome to be read.
    const std::string makeblastdb = FindProgram(args.makeblastdb);
    if (makeblastdb.empty()) {
        PrintError(err, args.makeblastdb +
                            " is not on PATH: install BLAST+ (Debian package ncbi-blast+) or "
                            "name the program with --makeblastdb PROGRAM");
        return kExitFailure;
    }

    GeneSet genes;
    if (!args.cds.empty()) {
        std::vector<FastaRecord> records;
        if (!ReadFastaFile(args.cds, records, err)) return kExitFailure;
        genes = GenesFromCdsFasta(records);
        // A --cds file is a single source, so only the first entry of sources is printed.
        out << "Genes: " << args.cds << ", one record for each of " << genes.sources.front()
            << "\n";
    } else if (!GenesOfAnnotation(args, genes, out, err)) {
        return kExitFailure;
    }

    size_t geneCount = 0;
    size_t featureCount = 0;
    for (const GeneRecord& record : genes.records) {
        // A bool adds 1 or 0, so each record is counted once under its kind.
        geneCount += record.kind == RecordKind::Gene;
        featureCount += record.kind == RecordKind::Feature;
    }
    // Every record that is neither a gene nor another feature counts as intergenic. For example,
    // 2900 records with 2600 genes and 120 features leave 180.
    const size_t intergenicCount = genes.records.size() - geneCount - featureCount;
    // The rest of the genome exists only with a genome and without --genes-only. Both the report
    // line and the final summary depend on it.
    const bool withRest = args.cds.empty() && !args.genesOnly;
    if (!args.cds.empty()) {
        out << "Rest of genome: none, a --cds file has no genome; the genes alone\n";
    } else if (args.genesOnly) {
        out << "Rest of genome: left out (--genes-only)\n";
    } else {
        out << "Rest of genome: " << Plural(featureCount, "other feature", "other features")
            << " and " << Plural(intergenicCount, "intergenic stretch", "intergenic stretches")
            << ", " << Plural(genes.shortStretches, "stretch", "stretches")
            << " under 11 bases left out (no search can start in them)\n";
    }

    // With several annotations a line number says which file it is in.
    const auto where = [&args](size_t file, size_t line) {
        std::string text = std::to_string(line);
        if (args.gff.size() > 1) text += " of " + args.gff[file];
        return text;
    };
    for (const std::string& note : genes.notes) out << "Note: " << note << "\n";
    for (const SkippedFeature& skipped : genes.skipped) {
        out << "Skipped line " << where(skipped.file, skipped.line);
        if (!skipped.name.empty()) out << " (" << skipped.name << ")";
        out << ": " << skipped.reason << "\n";
    }
    const std::vector<RepeatedName> repeated = FindRepeatedNames(genes.records);
    for (const RepeatedName& name : repeated) {
        out << "Repeated name " << name.name << ": lines";
        for (size_t i = 0; i < name.lines.size(); ++i) {
            out << (i == 0                       ? " "
                    : i + 1 == name.lines.size() ? " and "
                                                 : ", ")
                << where(name.files[i], name.lines[i]);
        }
        out << "; every record is kept\n";
    }
    // Names every input file, comma-separated, for the message below.
    std::string input = args.cds;
    for (const std::string& gff : args.gff) input += (input.empty() ? "" : ", ") + gff;
    // Checked before makeblastdb runs, so an annotation with no gene leaves any older database
    // untouched. The message tells "nothing made a record" from "everything was skipped".
    if (geneCount == 0) {
        PrintError(err, genes.skipped.empty()
                            ? "no gene in " + input + ": it has no feature that makes a record"
                            : "no gene in " + input + ": every feature was skipped");
        return kExitFailure;
    }

    std::string error;
    bool made = false;
    {
        // Ended from outside (Ctrl-C, SIGTERM, a closed terminal), makedb ends makeblastdb
        // and removes its build folder: the old database stays as it was, and nothing is left.
        SignalWatcher watcher([&err](int signal) {
            KillRunningChildren();
            RemoveBuildsOfThisProcess();
            err << "\npembrask-cli: makedb ended by " << SignalWatcher::Name(signal)
                << "; the database is as it was before\n"
                << std::flush;
            ::_exit(128 + signal);
        });
        // On failure, MakeBlastDatabase leaves its message in error, which is printed with status
        // 1.
        made = MakeBlastDatabase(genes.records, args.out, makeblastdb, error);
    }
    if (!made) {
        PrintError(err, error);
        return kExitFailure;
    }
    out << "Wrote " << Plural(geneCount, "gene", "genes");
    // With the rest of the genome, the summary splits the other records into features and
    // intergenic stretches.
    if (withRest) {
        out << " and " << Plural(featureCount + intergenicCount, "other record", "other records")
            << " (" << featureCount << " other " << (featureCount == 1 ? "feature" : "features")
            << ", " << intergenicCount << " intergenic)";
    }
    out << " to " << args.out;
    // Added only when something was skipped or repeated, e.g. " (2 features skipped, 1 name
    // repeated)".
    if (!genes.skipped.empty() || !repeated.empty()) {
        out << " (" << Plural(genes.skipped.size(), "feature", "features") << " skipped, "
            << Plural(repeated.size(), "name", "names") << " repeated)";
    }
    out << "\n";
    return kExitOk;
}

}  // namespace

// A namespace-scope const has internal linkage by default. This extern declaration gives
// kMakeDbCommand external linkage, so code elsewhere can refer to it.
extern const Command kMakeDbCommand;
const Command kMakeDbCommand = {
    "makedb", "build the gene database a run searches, from a genome and its annotation", kHelp,
    MakeDb};

}  // namespace pembrask::cli
