#pragma once

#include <string>

#include "SearchResults.h"

namespace blastall {

// Turns the JSON document of blastn -outfmt 15 into SearchResults. The database summary is
// filled from the search statistics only (counts); its title and date come from elsewhere.
class BlastJsonReader {
public:
    static SearchResults read(const std::string& json);
};

}  // namespace blastall
