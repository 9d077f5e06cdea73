// The blastall layer's command line: the input cut into arguments at NUL bytes. A command
// line is refused with std::invalid_argument or gives options within their limits, from which
// the blastn call is built.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/blastall/LegacyOptions.h"

using namespace pembrask::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string text(AsText(data, size));
    size_t start = 0;
    while (start <= text.size() && size > 0) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    blastall::LegacyOptions options;
    try {
        options = blastall::LegacyOptions::Parse(args);
    } catch (const std::invalid_argument& e) {
        FUZZ_CHECK(*e.what() != '\0', "refused without a message");
        return 0;
    }
    FUZZ_CHECK(options.program == "blastn", "a program other than blastn");
    FUZZ_CHECK(options.threads >= 1, "threads");
    FUZZ_CHECK(options.strands >= 1 && options.strands <= 3, "strands");
    FUZZ_CHECK(options.alignmentView == 0, "alignment view");
    FUZZ_CHECK(options.descriptions >= 0 && options.alignments >= 0, "descriptions, alignments");
    FUZZ_CHECK(options.wordSize == 0 || options.wordSize >= 4, "word size");

    const std::vector<std::string> blastn = options.BlastnArguments();
    // Options and values alternate, and the database goes through as given, in double quotes
    // when it holds a blank (BLAST+ splits -db at blanks).
    FUZZ_CHECK(blastn.size() % 2 == 0, "an option without its value");
    const std::string expected = options.database.find(' ') == std::string::npos
                                     ? options.database
                                     : "\"" + options.database + "\"";
    bool database = false;
    for (size_t i = 0; i + 1 < blastn.size(); i += 2) {
        FUZZ_CHECK(blastn[i].size() > 1 && blastn[i][0] == '-', "a value where an option goes");
        if (blastn[i] == "-db") database = blastn[i + 1] == expected;
    }
    FUZZ_CHECK(database, "the database was not passed on");
    return 0;
}
