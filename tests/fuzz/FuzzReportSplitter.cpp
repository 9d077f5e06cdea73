// Cutting a report of arbitrary text into one part per query, and picking the whole parts by
// title. The parts must lie in the report, in order, without overlap, each from a program
// line to the next part or the report's end.

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "pipeline/judging/ReportSplitter.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace pembrask;
using namespace pembrask::fuzz;

namespace {

bool Within(std::string_view inner, std::string_view outer) {
    return inner.data() >= outer.data() &&
           inner.data() + inner.size() <= outer.data() + outer.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view report = AsText(data, size);
    const std::vector<ReportPart> parts = SplitReport(report);

    const char* next = report.data();
    for (size_t i = 0; i < parts.size(); ++i) {
        const ReportPart& part = parts[i];
        FUZZ_CHECK(Within(part.text, report), "a part outside the report");
        FUZZ_CHECK(part.text.data() >= next, "parts out of order or overlapping");
        FUZZ_CHECK(i == 0 || part.text.data() == next, "a gap between two parts");
        FUZZ_CHECK(part.text.data() == report.data() || part.text.data()[-1] == '\n',
                   "a part that starts inside a line");
        FUZZ_CHECK(part.text.substr(0, 5) == "BLAST", "a part without its program line");
        FUZZ_CHECK(part.title.empty() || Within(part.title, part.text), "a title outside its part");
        FUZZ_CHECK(part.title.find_first_of(" \t\r\n") == std::string_view::npos,
                   "a title of more than one word");
        FUZZ_CHECK(part.whole || i + 1 == parts.size(), "only the last part may be cut short");
        next = part.text.data() + part.text.size();
    }
    FUZZ_CHECK(parts.empty() || next == report.data() + report.size(),
               "the last part stops before the report's end");

    // Of two whole parts with one title, the first counts.
    const auto byTitle = WholePartsByTitle(parts);
    std::unordered_set<std::string_view> seen;
    for (const ReportPart& part : parts) {
        if (!part.whole || part.title.empty() || !seen.insert(part.title).second) continue;
        const auto found = byTitle.find(part.title);
        FUZZ_CHECK(found != byTitle.end(), "a whole part with a title went missing");
        FUZZ_CHECK(found->second.data() == part.text.data() && found->second == part.text,
                   "a title maps to a part that is not its first whole one");
    }
    FUZZ_CHECK(byTitle.size() == seen.size(), "a title without a whole part");
    return 0;
}
