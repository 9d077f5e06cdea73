#pragma once

// The one error type of the program. Its text is what the user reads, in the program's own
// wording ("Cannot open file "%s". %s", "Invalid data type for '%s'", ...).

#include <stdexcept>
#include <string>

namespace pembrask {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A message as shown to the user: a full stop is appended when the last character sorts
// after "." (so a message ending in a letter gets one, one ending in a quote does not).
std::string DisplayMessage(const std::string& message);

// "Cannot open file "<full path>". <system text>" for the errno value given.
Error CannotOpenFile(const std::string& path, int errnoValue);

// "Cannot create file "<full path>". <system text>" for the errno value given.
Error CannotCreateFile(const std::string& path, int errnoValue);

// The path made absolute against the current directory, without resolving links.
std::string FullPath(const std::string& path);

// The system's text for an errno value.
std::string SystemErrorText(int errnoValue);

}  // namespace pembrask
