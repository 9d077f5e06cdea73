#include "pipeline/ProbeTable.h"

#include <cerrno>
#include <cstring>

#include "pipeline/Errors.h"
#include "pipeline/FileBytes.h"
#include "pipeline/HashInit.h"
#include "pipeline/ResultTree.h"
#include "pipeline/RunObserver.h"
#include "settings/TypesProj.h"

namespace pembrask {

size_t MemoryStream::Read(char* buffer, size_t count) {
    if (position_ < 0 || position_ >= Size()) return 0;
    const size_t available = static_cast<size_t>(Size() - position_);
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

void ReadLine(MemoryStream& stream, std::string& result) {
    result.clear();
    size_t crlf = std::string::npos;
    while (crlf == std::string::npos && stream.Position() < stream.Size()) {
        char chunk[255];
        const size_t before = result.size();
        result.append(chunk, stream.Read(chunk, sizeof chunk));
        // A CR at the end of the previous chunk pairs with an LF at the start of this one;
        // nothing earlier can hold a CR LF, or the search would have found it already.
        crlf = result.find("\r\n", before > 0 ? before - 1 : 0);
    }
    if (crlf == std::string::npos) return;
    // Step back over what was read beyond the line's CR LF.
    stream.Seek(stream.Position() - static_cast<int64_t>(result.size() - crlf - 2));
    result.resize(crlf);
}

namespace {

std::string TrimUpper(const std::string& field) {
    size_t begin = 0, end = field.size();
    while (begin < end && static_cast<unsigned char>(field[begin]) < 33) ++begin;
    while (end > begin && static_cast<unsigned char>(field[end - 1]) < 33) --end;
    std::string out = field.substr(begin, end - begin);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

bool TakeProbeFields(const std::string& line, std::string& gene, std::string& sequence) {
    const size_t n = line.size();
    int fieldEnds = 0;
    size_t fieldStart = 0;
    std::string rawGene;
    for (size_t i = 0; i < n; ++i) {
        const bool tab = line[i] == '\t';
        const bool last = i + 1 == n;
        if (!tab && !last) continue;
        ++fieldEnds;
        // The field runs up to this byte: without it when it is a tab, with it when it is
        // the line's last byte and not a tab.
        const size_t fieldEnd = tab ? i : i + 1;
        if (fieldEnds == 2) rawGene = line.substr(fieldStart, fieldEnd - fieldStart);
        if (fieldEnds == 4) {
            gene = TrimUpper(rawGene);
            sequence = TrimUpper(line.substr(fieldStart, fieldEnd - fieldStart));
            return true;
        }
        fieldStart = i + 1;
    }
    return false;
}

void PrepareRun(const RunSettings& settings, GeneTable& table, ResultTree& tree,
                RunObserver& observer, PreparedRun& run) {
    table.Clear();
    tree.Clear();
    run.Records.clear();
    observer.PhaseChanged(RunPhase::Reading, 0);

    run.PassedFile.Close();
    run.FailedFile.Close();
    if (!ReadFileBytes(settings.InputFilename, run.InputCopy.Data())) {
        throw CannotOpenFile(settings.InputFilename, errno);
    }

    run.InputCopy.Seek(0);
    std::string line;
    ReadLine(run.InputCopy, line);
    run.HeaderLine = line + "\r\n";

    run.PassedFile.Create(settings.OutputFilename);
    run.PassedFile.Write(run.HeaderLine);
    run.FailedFile.Create(settings.FailedFilename);

    observer.PhaseChanged(RunPhase::Hashing, run.InputCopy.Size());
    table.ResetGenesCreated();
    tree.BeginUpdate();
    std::string gene, sequence;
    int64_t read = 0;
    int32_t lineNumber = 1;
    while (run.InputCopy.Position() < run.InputCopy.Size()) {
        const auto offset = static_cast<int32_t>(run.InputCopy.Position());
        ReadLine(run.InputCopy, line);
        ++lineNumber;
        const auto length = static_cast<int32_t>(line.size());
        // A line with fewer than four fields holds no probe; it must not borrow the gene
        // or sequence of the line before it.
        if (TakeProbeFields(line, gene, sequence) && sequence.find("***") == std::string::npos) {
            if (ProbeEntry* probe = table.InsertProbe(gene, sequence, offset, length, tree)) {
                probe->record = static_cast<int32_t>(run.Records.size());
                ProbeRecord record;
                record.line = lineNumber;
                record.gene = gene;
                record.sequence = sequence;
                run.Records.push_back(std::move(record));
            }
        }
        read += length;
        observer.PhaseProgress(read);
    }
    table.BuildTree(tree, observer);
}

}  // namespace pembrask
