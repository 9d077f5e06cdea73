// blastall: the legacy command line of a nucleotide search, run by BLAST+ blastn, with the
// report written in the legacy text layout that older readers expect.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "FastPathGuard.h"
#include "FastPathRunner.h"
#include "LegacyOptions.h"
#include "QueryFile.h"
#include "SearchRunner.h"
#include "VersionCache.h"
#include "blastdb/DatabaseVolume.h"
#include "process/ChildProcess.h"

using namespace blastall;

namespace {

// Printed verbatim for -h or --help, before any option is parsed.
const char* const kHelp =
    "blastall: the legacy nucleotide search command line, run by BLAST+ blastn -task blastn,\n"
    "writing the legacy pairwise report.\n"
    "\n"
    "usage: blastall -p blastn [options]\n"
    "  -p  program; only blastn\n"
    "  -d  database [nr]\n"
    "  -i  query file, FASTA; a bare sequence is one query [stdin]\n"
    "  -o  report file [stdout]\n"
    "  -a  processors to use [1]\n"
    "  -e  expectation value [10.0]\n"
    "  -W  word size [11]\n"
    "  -F  filter: T (DUST), F (none), D, or m D to mask for seeds only [T]\n"
    "  -r  reward for a match [1]\n"
    "  -q  penalty for a mismatch [-3]\n"
    "  -G  cost to open a gap [5 for -r 1 -q -3, else BLAST+'s choice]\n"
    "  -E  cost to extend a gap [2 for -r 1 -q -3, else BLAST+'s choice]\n"
    "  -S  strands: 1 top, 2 bottom, 3 both [3]\n"
    "  -v  one-line descriptions to show [500]\n"
    "  -b  alignments to show [250]\n"
    "  -m  alignment view; only 0, pairwise [0]\n"
    "  -h, --help  this text\n"
    "\n"
    "A query file of several records is searched one query at a time, as legacy blastall did:\n"
    "each query's results are those it would get alone. Each query gets a complete report,\n"
    "from the program line to the database statistics, one after another, each the same as\n"
    "the report of a file holding that query alone.\n"
    "\n"
    "With BLAST+ 2.12.0, the legacy scores and gap costs, both strands and a database made\n"
    "without -parse_seqids, a file of many records takes a faster path to the same reports:\n"
    "one concatenated blastn search of all records, then every record whose results could\n"
    "differ from its own search (a weak hit at the 5' end that its neighbour's bases made,\n"
    "say) searched alone again. Otherwise every record is searched alone (BATCH_SIZE=1).\n"
    "\n"
    "Environment:\n"
    "  PEMBRASK_EXACT=1          search every record alone, whatever the search\n"
    "  PEMBRASK_BLASTALL_LOG=1   say on standard error which path the search took and how\n"
    "                            many records were searched alone; =queries also names each\n"
    "                            record searched alone and why\n"
    "blastn is taken from the folder of this program when that folder and blastn belong to\n"
    "you (or to root) and no one else may write them, else from PATH, passing over folders\n"
    "that others may write. Its version is asked\n"
    "once and kept in $XDG_CACHE_HOME/pembrask/blastn-version (~/.cache when unset) until\n"
    "that blastn file changes.\n";

// Prints the message on standard error, prefixed with the program name, and returns the exit
// status for main to return.
int Fail(const std::string& message, int status = 1) {
    std::cerr << "blastall: " << message << "\n";
    return status;
}

// A file of fewer records goes alone at once: the fast path's extra blastn calls would cost
// more than the searches they save.
constexpr size_t kFewestForFastPath = 32;

// An environment variable that is set to something other than "" or "0".
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    // E.g. unset, "" and "0" all give ""; "queries" is returned as is, which Search compares
    // against.
    return value && *value && std::string(value) != "0" ? value : "";
}

std::string BlastnVersion(const std::string& blastn) {
    // An empty cache path from DefaultVersionCacheFile makes CachedVersion ask every time.
    return CachedVersion(blastn, DefaultVersionCacheFile(), [&blastn] {
        pembrask::ChildOptions child;
        child.ownProcessGroup = false;
        std::string out;
        child.outputText = &out;
        const pembrask::ChildResult r = pembrask::RunChild(blastn, {"-version"}, child);
        // A failure to start, an abnormal end or a non-zero status yields an empty version, which
        // CachedVersion does not store.
        return r.started && r.exited && r.exitStatus == 0 ? out : std::string();
    });
}

// Processor time and peak memory of this program and of its blastn runs, for the log.
std::string ResourceUse() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // User plus system time: 1 s and 600000 us of user time with 0 s and 500000 us of system time
    // give 2.10 s.
    const auto seconds = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    char text[160];
    std::snprintf(text, sizeof text,
                  "processor time %.2f s here, %.2f s in blastn; peak memory %ld MB here, %ld MB "
                  "in the largest blastn",
                  seconds(self), seconds(children), self.ru_maxrss / 1024,
                  children.ru_maxrss / 1024);
    return text;
}

// Searches the records by the fast path when it applies, else one at a time, and says which
// on standard error when asked to.
void Search(const std::string& blastn, const LegacyOptions& options,
            const std::vector<QueryRecord>& records, std::ostream& report) {
    const std::string log = Setting("PEMBRASK_BLASTALL_LOG");
    std::string why;
    std::unique_ptr<FastPathRunner> fast;
    // The checks run in order: PEMBRASK_EXACT, the record count, the version and options guard,
    // then opening the fast path; the first refusal becomes `why` for the log.
    if (!Setting("PEMBRASK_EXACT").empty()) {
        why = "PEMBRASK_EXACT is set";
    } else if (records.size() < kFewestForFastPath) {
        // With kFewestForFastPath at 32, a file of 31 records goes one at a time without asking
        // blastn's version.
        why = "fewer than " + std::to_string(kFewestForFastPath) + " queries";
    } else {
        // BlastnVersion is asked only here, so small or exact runs never start blastn just for its
        // version.
        why = FastPathGuard::Refusal(BlastnVersion(blastn), options);
        // When `fast` stays empty, the records go one at a time below.
        if (why.empty()) fast = FastPathRunner::Open(blastn, options, "BLASTN 2.12.0+", why);
    }
    if (!fast) {
        if (!log.empty()) {
            std::cerr << "blastall: one query at a time (" << why << "): " << records.size()
                      << " queries\n";
        }
        // SearchRunner writes each record's report as soon as its results arrive.
        SearchRunner(blastn, options).Run(records, report);
        // Logged only after all searches, so the children's figures cover every blastn run that
        // was waited for.
        if (!log.empty()) std::cerr << "blastall: " << ResourceUse() << "\n";
        return;
    }
    const auto onAlone = [&](const std::string& title, const std::string& reason) {
        // Record names are logged only when the setting is exactly "queries"; any other non-zero
        // value gives only the summaries.
        if (log == "queries") std::cerr << "blastall: alone: " << title << ": " << reason << "\n";
    };
    // The tally counts records by how the fast path settled them and is logged as one summary.
    const FastPathRunner::Tally t = fast->Run(records, report, onAlone);
    if (!log.empty()) {
        std::cerr << "blastall: fast path: " << t.queries << " queries, " << t.concatenated
                  << " from the concatenated search, " << t.flagged
                  << " flagged and searched alone, " << t.ineligible
                  << " searched alone without trying, " << t.trimmed
                  << " with an alignment only their neighbour made taken out\n"
                  << "blastall: " << ResourceUse() << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Help is checked before parsing, so -h works even beside options that Parse would reject.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    LegacyOptions options;
    try {
        options = LegacyOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        // Parse reports bad options as std::invalid_argument, which ends the run with status 1.
        return Fail(e.what());
    }

    // makedb's alias of one volume is searched as that volume, so that everything this
    // program and blastn read of it is of one database, whatever makedb does meanwhile.
    options.database = pembrask::blastdb::DatabaseVolume::OneVolume(options.database);

    // An empty path means no blastn qualified, and no search is tried.
    const std::string blastn = pembrask::LocateProgram("blastn");
    if (blastn.empty()) {
        return Fail("blastn (BLAST+) was found neither beside this program (in a folder that "
                    "only its owner may write) nor on PATH");
    }

    std::string queryText;
    if (options.queryFile == "stdin") {
        // Standard input is read whole before any search starts.
        queryText.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else if (!QueryFile::Read(options.queryFile, queryText)) {
        return Fail("cannot read the query file \"" + options.queryFile + "\"");
    }
    // An all-whitespace input gives no records, and Search then fails through SearchRunner::Run
    // with "the query file holds no sequence".
    const std::vector<QueryRecord> records = QueryFile::Split(queryText);
    // The raw text is released once split; the records hold their own copies.
    queryText = std::string();

    if (options.reportFile == "stdout") {
        try {
            Search(blastn, options, records, std::cout);
        } catch (const SearchError& e) {
            // Whatever was already written to standard output is flushed before the error goes to
            // standard error.
            std::cout.flush();
            return Fail(e.what(), e.Status());
        }
        // A failed final flush still turns a finished search into exit status 1.
        return std::cout.flush() ? 0 : Fail("cannot write the report");
    }
    // A report that could not be finished is removed: a reader never sees half of one.
    std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
    if (!out) return Fail("cannot write the report file \"" + options.reportFile + "\"");
    try {
        Search(blastn, options, records, out);
        // A flush failure is thrown as SearchError so that the catch below also removes the
        // partial file.
        if (!out.flush()) {
            throw SearchError("cannot write the report file \"" + options.reportFile + "\"", 1);
        }
    } catch (const SearchError& e) {
        out.close();
        std::remove(options.reportFile.c_str());
        return Fail(e.what(), e.Status());
    }
    return 0;
}
