#include "blastdb/BlastnMemory.h"

#include <algorithm>

namespace pembrask::blastdb {

int32_t ConcatenatedQueriesPerCall(int64_t letters) {
    constexpr double kBudget = 200e6;
    const double l = letters > 0 ? static_cast<double>(letters) : 0.0;
    // blastn's own size with one query, and what each further query adds.
    const double base = 40e6 + 0.25 * l;
    const double perQuery = 55e3 + 0.37e-3 * l;
    const double queries = (kBudget - base) / perQuery;
    return static_cast<int32_t>(std::clamp(queries, 500.0, 4000.0));
}

}  // namespace pembrask::blastdb
