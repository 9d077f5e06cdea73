#pragma once

#include <stdexcept>
#include <string>

namespace blastall {

// A search that failed, with the one line that says why and the exit status to end with.
class SearchError : public std::runtime_error {
public:
    SearchError(const std::string& why, int status) : std::runtime_error(why), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

}  // namespace blastall
