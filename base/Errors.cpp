/*
 * Builds the error texts the user reads. A path is shown made absolute and normalized, followed by
 * the system's wording for the errno value. DisplayMessage decides from the last byte alone
 * whether a full stop is added.
 */
#include "base/Errors.h"

#include <cstring>
#include <filesystem>

namespace pembrask {

std::string DisplayMessage(const std::string& message) {
    // The byte is compared unsigned, so bytes above 127 also count as after '.'. For example
    // "...the file" ends in 'e' and gets a stop, while one ending in '"' or ')' does not. An empty
    // message is returned as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When the absolute path cannot be formed, the path is shown as the caller gave it instead of
    // failing to report the error.
    if (ec) return path;
    // Normalizing is lexical only: "a/./b/../c" becomes "a/c" without asking the disk, so symbolic
    // links stay as they are.
    return absolute.lexically_normal().string();
}

std::string SystemErrorText(int errnoValue) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return text;
}

Error CannotOpenFile(const std::string& path, int errnoValue) {
    return Error("Cannot open file \"" + FullPath(path) + "\". " + SystemErrorText(errnoValue));
}

Error CannotCreateFile(const std::string& path, int errnoValue) {
    return Error("Cannot create file \"" + FullPath(path) + "\". " + SystemErrorText(errnoValue));
}

}  // namespace pembrask
