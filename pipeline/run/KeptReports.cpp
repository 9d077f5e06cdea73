#include "pipeline/run/KeptReports.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/Errors.h"
#include "base/FileBytes.h"
#include "base/Int32.h"
#include "pipeline/run/RunJournal.h"
#include "pipeline/table/ProbeRecord.h"

namespace pembrask {

std::string KeptReports::FileName(const ProbeRecord& record) {
    constexpr size_t kLongestGene = 100;
    const std::string& gene = record.gene;
    std::string name = gene;
    if (name.size() > kLongestGene) {
        size_t cut = kLongestGene;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut) + "-" + Fingerprint(gene).substr(0, 8);
    }
    name = std::to_string(record.line) + "_" + name;
    for (char& c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
    }
    return name + ".txt";
}

KeptReports::KeptReports(std::string folder) : folder_(std::move(folder)) {
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder_, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        const size_t underscore = name.find('_');
        int32_t line = 0;
        if (underscore == std::string::npos || !ParseInt32(name.substr(0, underscore), line)) {
            continue;
        }
        byLine_[line].push_back(name);
    }
    if (failed) {
        throw Error("The folder of kept reports \"" + FullPath(folder_) +
                    "\" cannot be read: " + failed.message());
    }
}

std::string KeptReports::Find(const ProbeRecord& record) const {
    const auto line = byLine_.find(record.line);
    if (line == byLine_.end()) return "";
    const std::vector<std::string>& names = line->second;
    const std::string own = FileName(record);
    if (std::find(names.begin(), names.end(), own) != names.end()) return folder_ + "/" + own;
    return names.size() == 1 ? folder_ + "/" + names.front() : "";
}

bool KeptReports::Read(const ProbeRecord& record, std::string& text, std::string& problem) const {
    const std::string path = Find(record);
    if (path.empty()) {
        problem = "no kept report";
        return false;
    }
    if (!ReadFileBytes(path, text)) {
        problem = "\"" + FullPath(path) + "\" cannot be read: " + SystemErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace pembrask
