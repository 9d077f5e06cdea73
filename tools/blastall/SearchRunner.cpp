#include "SearchRunner.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "BlastJsonReader.h"
#include "DatabaseHeader.h"
#include "LegacyReportWriter.h"
#include "process/ChildProcess.h"

namespace blastall {

namespace {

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

// A memory file, closed when it goes out of scope. blastn reads its queries from one and
// writes its JSON into another: nothing is left behind on disk when this program is killed.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0)
            throw SearchError(std::string("cannot make a memory file: ") + std::strerror(errno), 1);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }
    // The content read afresh from its start.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    void write(const std::string& text) const {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw SearchError(
                    std::string("cannot write the queries for blastn: ") + std::strerror(errno), 1);
            done += static_cast<size_t>(n);
        }
        lseek(fd_, 0, SEEK_SET);
    }

private:
    int fd_;
};

}  // namespace

void SearchRunner::run(const std::vector<QueryRecord>& records, std::ostream& report) const {
    if (records.empty()) throw SearchError("the query file holds no sequence", 1);
    DatabaseSummary database;
    DatabaseHeader::describe(options_.database, database);
    for (size_t first = 0; first < records.size(); first += recordsPerCall_) {
        const size_t count = std::min(recordsPerCall_, records.size() - first);
        runCall(records, first, count, database, report);
    }
}

void SearchRunner::runCall(const std::vector<QueryRecord>& records, size_t first, size_t count,
                           const DatabaseSummary& database, std::ostream& report) const {
    const MemoryFile queries("blastall-queries");
    std::string text;
    for (size_t i = first; i < first + count; ++i) text += records[i].text;
    queries.write(text);
    text = std::string();
    const MemoryFile json("blastall-json");

    pembrask::ChildOptions child;
    child.ownProcessGroup = false;  // whatever ends this program ends blastn too
    child.environment = {"BATCH_SIZE=1"};
    child.inputFd = queries.fd();
    child.outputFd = json.fd();
    child.errorTextLimit = 1 << 20;
    const pembrask::ChildResult run =
        pembrask::RunChild(blastn_, options_.blastnArguments(), child);
    if (!run.started)
        throw SearchError("cannot start " + blastn_ + ": " + std::strerror(run.startError), 1);
    const int status = run.exited ? run.exitStatus : 128 + run.signal;
    if (status != 0) {
        const std::string why = firstErrorLine(run.errorText);
        throw SearchError(why.empty() ? "blastn ended with status " + std::to_string(status) : why,
                          status);
    }

    const LegacyReportWriter writer(options_.descriptions, options_.alignments);
    std::ifstream in(json.path(), std::ios::binary);
    size_t next = first;
    const auto onQuery = [&](const SearchResults& search, QueryResult& query) {
        if (next == first + count)
            throw SearchError("blastn reported more searches than the query file has records", 1);
        // BLAST+ splits the title line into an id and the rest; legacy shows the line as typed.
        query.title = records[next++].title;
        SearchResults context = search;
        context.database.title = database.title;
        context.database.date = database.date;
        report << writer.writeQuery(context, query);
        if (!report) throw SearchError("cannot write the report", 1);
    };
    try {
        BlastJsonReader::read(in, onQuery);
    } catch (const SearchError&) {
        throw;
    } catch (const std::runtime_error& e) {
        const std::string why = firstErrorLine(run.errorText);
        throw SearchError(why.empty() ? e.what() : why, 1);
    }
    if (next != first + count)
        throw SearchError("blastn reported " + std::to_string(next - first) + " searches for " +
                              std::to_string(count) + " query records",
                          1);
}

}  // namespace blastall
