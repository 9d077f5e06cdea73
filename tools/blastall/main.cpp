// blastall: the legacy command line of a nucleotide search, run by BLAST+ blastn, with the
// report written in the legacy text layout that older readers expect.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "BlastJsonReader.h"
#include "ChildProcess.h"
#include "DatabaseHeader.h"
#include "LegacyOptions.h"
#include "LegacyReportWriter.h"
#include "QueryTitles.h"

using namespace blastall;

namespace {

int fail(const std::string& message, int status = 1) {
    std::cerr << "blastall: " << message << "\n";
    return status;
}

// BLAST+ explains a failure over one or more lines; the one that names the error is enough.
std::string firstErrorLine(const std::string& err) {
    std::string first;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && first.empty()) first = line;
        if (line.find("rror") != std::string::npos) return line;
        pos = end + 1;
    }
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    LegacyOptions options;
    try {
        options = LegacyOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    }

    const std::string blastn = ChildProcess::locate("blastn");
    if (blastn.empty())
        return fail("blastn (BLAST+) was found neither beside this program nor on PATH");

    std::vector<std::string> titles;
    const bool fromStdin = options.queryFile == "stdin";
    if (!fromStdin && !QueryTitles::fromFile(options.queryFile, titles))
        return fail("cannot read the query file \"" + options.queryFile + "\"");

    const ChildProcess::Result run = ChildProcess::run(blastn, options.blastnArguments());
    if (!run.started) return fail("cannot start " + blastn + ": " + run.startError);
    if (run.exitStatus != 0) {
        const std::string why = firstErrorLine(run.err);
        return fail(
            why.empty() ? "blastn ended with status " + std::to_string(run.exitStatus) : why,
            run.exitStatus);
    }

    SearchResults results;
    try {
        results = BlastJsonReader::read(run.out);
    } catch (const std::runtime_error& e) {
        const std::string why = firstErrorLine(run.err);
        return fail(why.empty() ? e.what() : why);
    }
    // BLAST+ splits the title line into an id and the rest; legacy shows the line as typed.
    if (titles.size() == results.queries.size()) {
        for (size_t i = 0; i < titles.size(); ++i) results.queries[i].title = titles[i];
    }
    DatabaseHeader::describe(options.database, results.database);

    const std::string report =
        LegacyReportWriter(options.descriptions, options.alignments).write(results);
    if (options.reportFile == "stdout") {
        std::fwrite(report.data(), 1, report.size(), stdout);
        return 0;
    }
    std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
    if (!out.write(report.data(), static_cast<std::streamsize>(report.size())) || !out.flush()) {
        out.close();
        std::remove(options.reportFile.c_str());
        return fail("cannot write the report file \"" + options.reportFile + "\"");
    }
    return 0;
}
