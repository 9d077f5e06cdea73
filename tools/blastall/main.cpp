// blastall: the legacy command line of a nucleotide search, run by BLAST+ blastn, with the
// report written in the legacy text layout that older readers expect.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "LegacyOptions.h"
#include "QueryFile.h"
#include "SearchRunner.h"
#include "process/ChildProcess.h"

using namespace blastall;

namespace {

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
    "blastn runs with BATCH_SIZE=1, so each query's results are those it would get alone.\n"
    "Each query gets a complete report, from the program line to the database statistics,\n"
    "one after another, each the same as the report of a file holding that query alone.\n"
    "blastn is taken from the folder of this program, else from PATH.\n";

int fail(const std::string& message, int status = 1) {
    std::cerr << "blastall: " << message << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    LegacyOptions options;
    try {
        options = LegacyOptions::parse(args);
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    }

    const std::string blastn = pembrask::LocateProgram("blastn");
    if (blastn.empty())
        return fail("blastn (BLAST+) was found neither beside this program nor on PATH");

    std::string queryText;
    if (options.queryFile == "stdin") {
        queryText.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else if (!QueryFile::read(options.queryFile, queryText)) {
        return fail("cannot read the query file \"" + options.queryFile + "\"");
    }
    const std::vector<QueryRecord> records = QueryFile::split(queryText);
    queryText = std::string();

    const SearchRunner runner(blastn, options);
    if (options.reportFile == "stdout") {
        try {
            runner.run(records, std::cout);
        } catch (const SearchError& e) {
            std::cout.flush();
            return fail(e.what(), e.status());
        }
        return std::cout.flush() ? 0 : fail("cannot write the report");
    }
    // A report that could not be finished is removed: a reader never sees half of one.
    std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write the report file \"" + options.reportFile + "\"");
    try {
        runner.run(records, out);
        if (!out.flush())
            throw SearchError("cannot write the report file \"" + options.reportFile + "\"", 1);
    } catch (const SearchError& e) {
        out.close();
        std::remove(options.reportFile.c_str());
        return fail(e.what(), e.status());
    }
    return 0;
}
