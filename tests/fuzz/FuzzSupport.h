#pragma once

// What every harness shares: a check that stops the fuzzer with a message (asserts vanish
// under NDEBUG), and a scratch folder that lives as long as the harness.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pembrask::fuzz {

// Prints what failed and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, what)                                         \
    do {                                                                    \
        if (!(condition)) ::pembrask::fuzz::Fail(__FILE__, __LINE__, what); \
    } while (false)

// A fresh folder under TMPDIR (or /tmp), removed with everything in it when the harness ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // path, relative to the folder, as a path that starts with the folder's.
    std::string operator/(const std::string& path) const { return path_ + "/" + path; }

private:
    std::string path_;
};

// Writes bytes to the file, replacing it; aborts when it cannot (the harness's own fault).
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Creates an empty file with the given mode bits; aborts when it cannot.
void CreateFile(const std::string& path, unsigned mode);

// Creates a folder; aborts when it cannot.
void CreateFolder(const std::string& path);

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace pembrask::fuzz
