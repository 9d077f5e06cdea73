// pembrask-cli makedb: the gene database a run searches, from a genome and its annotation.

#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "base/Errors.h"
#include "cli/Cli.h"
#include "genedb/BlastDatabase.h"
#include "genedb/CdsFasta.h"
#include "genedb/DatabaseSwap.h"
#include "genedb/GffGenes.h"
#include "genedb/TextFile.h"
#include "pipeline/judging/FirstHitGene.h"
#include "process/ChildProcess.h"
#include "process/Signals.h"

namespace pembrask::cli {

namespace {

using namespace pembrask::genedb;

constexpr const char* kHelp =
    "Usage: pembrask-cli makedb --genome GENOME.fasta[.gz] --gff ANNOTATION.gff3[.gz] --out DB\n"
    "       pembrask-cli makedb --gff PROKKA.gff --out DB\n"
    "       pembrask-cli makedb --cds CDS_FROM_GENOMIC.fna[.gz] --out DB\n"
    "\n"
    "Builds the BLAST nucleotide database that a run searches, with one record per gene\n"
    "titled \"LOCUS GENE product words\" (the hit summary shows the second word), by BLAST+\n"
    "makeblastdb without -parse_seqids, so that a hit's definition line is the whole title.\n"
    "\n"
    "  --genome FILE      the genome as FASTA, gzip-compressed or not; the annotation's\n"
    "                     sequence names (column 1) are the first words of its titles. May be\n"
    "                     left out when the annotation ends in a ##FASTA section (prokka).\n"
    "                     Refused when two records share a name or a sequence holds a\n"
    "                     character that is no nucleotide code ('*', '-', '.', a digit):\n"
    "                     the annotation's positions would not find the right bases.\n"
    "  --gff FILE         the annotation as GFF3 (NCBI, prokka, prodigal -f gff). One record\n"
    "                     per gene feature (and pseudogene); a file without gene features\n"
    "                     gives one per CDS, rRNA, tRNA and tmRNA feature. LOCUS is the\n"
    "                     locus_tag, else the ID; GENE the gene attribute, else a gene's Name,\n"
    "                     else LOCUS; the product comes from the feature or its CDS or RNA\n"
    "                     child. The sequence reads along the gene (reverse complement on the\n"
    "                     minus strand); a gene in several parts (lines sharing an ID, several\n"
    "                     exons, a CDS in several lines) gives its parts joined 5' to 3'.\n"
    "  --cds FILE         instead of --genome and --gff: NCBI's cds_from_genomic.fna or\n"
    "                     rna_from_genomic.fna, titles with [locus_tag=..] [gene=..]\n"
    "                     [protein=..] or [product=..]; sequences taken as they are\n"
    "  --out DB           the database to write, as it is named in the settings (db/NAME):\n"
    "                     the alias DB.nal, the folder .NAME.makedb-XXXXXX of its volume\n"
    "                     (database title NAME; the folder DB is in is made when missing),\n"
    "                     and DB.gene-titles, which tells a run that the titles name genes\n"
    "  --makeblastdb PROGRAM\n"
    "                     the makeblastdb to run (default: makeblastdb found on PATH)\n"
    "\n"
    "Prints the number of genes written, every feature skipped with the reason (a sequence\n"
    "name that is not in the genome, past the end of its sequence, zero length, no sequence,\n"
    "a strand other than '+', '-' or '.', a blank locus_tag, a line that is no feature) and\n"
    "the names (LOCUS) that more than one record has: those records are all kept. The\n"
    "settings play no part. An older database of that name is replaced only when\n"
    "makeblastdb succeeds: a failure leaves it as it was. DB.nal names the new volume, kept\n"
    "in the build folder .NAME.makedb-XXXXXX beside it, and is renamed over the old one in\n"
    "one step, so that a search reads the old database or the new one, never a mixture of\n"
    "both; the old database's files go then. Ended by Ctrl-C, SIGTERM or SIGHUP, makedb\n"
    "removes its build folder, and it removes those an earlier makedb killed left.\n"
    "\n"
    "Exit status: 0 when the database was made; 1 when a file cannot be read, the genome is\n"
    "refused, no gene was found or makeblastdb failed; 2 when the command line is wrong.\n";

struct MakeDbArgs {
    std::string genome;
    std::string gff;
    std::string cds;
    std::string out;
    std::string makeblastdb = "makeblastdb";
};

// Parses the command's own arguments; returns an error message, empty on success.
std::string ParseArgs(const std::vector<std::string>& args, MakeDbArgs& parsed) {
    struct Option {
        const char* name;
        std::string* value;
        bool seen;
    };
    Option options[] = {{"--genome", &parsed.genome, false},
                        {"--gff", &parsed.gff, false},
                        {"--cds", &parsed.cds, false},
                        {"--out", &parsed.out, false},
                        {"--makeblastdb", &parsed.makeblastdb, false}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        Option* matched = nullptr;
        std::string value;
        for (Option& option : options) {
            const std::string name = option.name;
            if (arg == name) {
                if (i + 1 >= args.size()) return name + " needs a value";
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
            if (!arg.empty() && arg[0] == '-') return "unknown option '" + arg + "'";
            return "unexpected argument '" + arg + "'";
        }
        if (matched->seen) return std::string(matched->name) + " given twice";
        if (value.empty()) return std::string(matched->name) + " needs a value";
        matched->seen = true;
        *matched->value = value;
    }
    if (parsed.out.empty()) return "missing --out DB";
    if (parsed.out.back() == '/') return "--out names a folder; give the database as FOLDER/NAME";
    // BLAST+ splits database names at blanks (the folder may hold them: makeblastdb runs there).
    const std::string name = parsed.out.substr(parsed.out.rfind('/') + 1);
    if (name.find_first_of(" \t") != std::string::npos) {
        return "--out: a BLAST database name cannot hold blanks ('" + name + "')";
    }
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
    if (fasta.strayLine) {
        PrintError(err, path + " is not FASTA: line " + std::to_string(fasta.strayLine) +
                            " comes before any title line ('>')");
        return false;
    }
    if (fasta.records.empty()) {
        PrintError(err, path + " holds no FASTA record");
        return false;
    }
    records = std::move(fasta.records);
    return true;
}

// Reads the annotation and its genome; false after a one-line message on err.
bool GenesOfAnnotation(const MakeDbArgs& args, GeneSet& genes, std::ostream& out,
                       std::ostream& err) {
    std::string text;
    std::string error;
    if (!ReadTextFile(args.gff, text, error)) {
        PrintError(err, error);
        return false;
    }
    const GffFile gff = ParseGff3(text);
    text.clear();
    std::vector<FastaRecord> sequences;
    std::string genomeName;
    if (!args.genome.empty()) {
        if (!ReadFastaFile(args.genome, sequences, err)) return false;
        genomeName = args.genome;
    } else if (gff.hasFasta) {
        FastaText fasta = ParseFasta(gff.fasta, gff.fastaLine);
        sequences = std::move(fasta.records);
        genomeName = "the ##FASTA section of " + args.gff;
        if (sequences.empty()) {
            PrintError(err, "the ##FASTA section of " + args.gff + " holds no sequence");
            return false;
        }
    } else {
        PrintError(err, args.gff + " has no ##FASTA section: give the genome with --genome FILE");
        return false;
    }
    if (const std::string problem = GenomeProblem(sequences, genomeName); !problem.empty()) {
        PrintError(err, problem);
        return false;
    }
    Genome genome(std::move(sequences));
    genes = GenesFromGff(gff, genome);
    out << "Annotation: " << args.gff << ", one record for each of " << genes.source << "\n"
        << "Genome: " << genomeName << " (" << genome.size()
        << (genome.size() == 1 ? " sequence)\n" : " sequences)\n");
    return true;
}

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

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
        out << "Genes: " << args.cds << ", one record for each of " << genes.source << "\n";
    } else if (!GenesOfAnnotation(args, genes, out, err)) {
        return kExitFailure;
    }

    for (const std::string& note : genes.notes) out << "Note: " << note << "\n";
    for (const SkippedFeature& skipped : genes.skipped) {
        out << "Skipped line " << skipped.line;
        if (!skipped.name.empty()) out << " (" << skipped.name << ")";
        out << ": " << skipped.reason << "\n";
    }
    const std::vector<RepeatedName> repeated = FindRepeatedNames(genes.records);
    for (const RepeatedName& name : repeated) {
        out << "Repeated name " << name.name << ": lines";
        for (size_t i = 0; i < name.lines.size(); ++i) {
            out << (i == 0 ? " " : i + 1 == name.lines.size() ? " and " : ", ") << name.lines[i];
        }
        out << "; every record is kept\n";
    }
    const std::string input = args.cds.empty() ? args.gff : args.cds;
    if (genes.records.empty()) {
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
        made = MakeBlastDatabase(genes.records, args.out, makeblastdb, error);
    }
    if (!made) {
        PrintError(err, error);
        return kExitFailure;
    }
    // The note that lets a run compare each probe's first hit with its gene.
    if (!WriteGeneTitlesNote(args.out)) {
        PrintError(err, DisplayMessage(CannotCreateFile(GeneTitlesNotePath(args.out), errno).what()));
        return kExitFailure;
    }
    out << "Wrote " << Plural(genes.records.size(), "gene", "genes") << " to " << args.out;
    if (!genes.skipped.empty() || !repeated.empty()) {
        out << " (" << Plural(genes.skipped.size(), "feature", "features") << " skipped, "
            << Plural(repeated.size(), "name", "names") << " repeated)";
    }
    out << "\n";
    return kExitOk;
}

}  // namespace

extern const Command kMakeDbCommand;
const Command kMakeDbCommand = {
    "makedb", "build the gene database a run searches, from a genome and its annotation", kHelp,
    MakeDb};

}  // namespace pembrask::cli
