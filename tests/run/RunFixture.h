#pragma once

// A run in a temporary workspace: the probe table, the output files and a blastall of the
// test's choice in BLAST/, with a view that records what the controller shows.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/RunController.h"
#include "pipeline/SleepingRunView.h"
#include "settings/TypesProj.h"

namespace pembrask::testing {

class RecordingView : public SleepingRunView {
public:
    RecordingView() : SleepingRunView(std::chrono::milliseconds(50)) {}

    void SetLabel(ViewLabel label, const std::string& text) override {
        labels[static_cast<int>(label)] = text;
        if (label == ViewLabel::Detail && text.size() > 1 && text[0] == '[' &&
            std::isdigit(static_cast<unsigned char>(text[1]))) {
            ++dispatches;
            if (onDispatch) onDispatch(dispatches);
        }
    }
    void SetCounts(const std::string& text) override { counts = text; }
    void SetSpeedCaption(const std::string& caption) override { speedCaption = caption; }
    void SetRunButtons(bool running) override { runButtons = running; }
    void SetOptionsEnabled(bool enabled) override { optionsEnabled = enabled; }
    void ProcessEvents() override {
        if (onEvents) onEvents();
    }

    std::string labels[5];
    std::string counts, speedCaption;
    bool runButtons = false, optionsEnabled = true;
    int dispatches = 0;  // the first "[N/N]" comes at the start, before any dispatch
    std::function<void(int)> onDispatch;
    std::function<void()> onEvents;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a file after its header, sorted: jobs finish in any order.
inline std::vector<std::string> LinesAfterHeader(const std::string& text, bool hasHeader) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (hasHeader && !lines.empty()) lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toStdString();
        std::filesystem::create_directories(root + "/BLAST");
        std::filesystem::create_directories(root + "/Outputs");
        settings = DefaultSettings();
        settings.InputFilename = root + "/probes.txt";
        settings.OutputFilename = root + "/Outputs/passed.txt";
        settings.FailedFilename = root + "/Outputs/failed.txt";
        settings.BlastLocation = root + "/BLAST/blastall";
        settings.BlastDataLib = root + "/db/N315";
    }

    // Puts one of the fake programs of tests/run/fakes in place as BLAST/blastall.
    void UseFake(const std::string& name) {
        std::filesystem::copy_file(std::string(PEMBRASK_SOURCE_DIR) + "/tests/run/fakes/" + name,
                                   settings.BlastLocation,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void WriteTable(const std::string& bytes) {
        std::ofstream(settings.InputFilename, std::ios::binary) << bytes;
    }

    RunController& Controller() {
        if (!controller) {
            controller = std::make_unique<RunController>(settings, table, tree, view, outputLock);
        }
        return *controller;
    }

    // The probe nodes of the tree, by sequence.
    NodeMark* ProbeMark(const std::string& sequence) {
        for (auto* gene : tree.Roots()) {
            for (auto* probe : gene->children) {
                if (probe->text == sequence) return probe->mark.get();
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    std::string root;
    RunSettings settings;
    GeneTable table;
    MemoryTree tree;
    RecordingView view;
    std::recursive_mutex outputLock;
    std::unique_ptr<RunController> controller;
};

}  // namespace pembrask::testing
