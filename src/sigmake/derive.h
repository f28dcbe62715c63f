// Deriving: samples that share a start-up routine clustered, each cluster
// merged into one signature line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sigmake/mask.h"
#include "signature/line_rules.h"

namespace vexa {

struct DerivedLine {
    std::string name;  // empty for a line left out
    MaskedCode code;
    std::vector<std::size_t> members;  // indices of the samples it was made from, ascending
    bool kept = false;                 // a fixed byte, and a weight of at least the minimum
};

// Clusters the samples by start-up routine and gives one line per cluster:
// the largest cluster first, the later ones named "NAME (variant 2)" and so
// on. The result depends only on the samples, not on their order.
std::vector<DerivedLine> DeriveLines(std::string_view name, const std::vector<MaskedCode>& samples,
                                     std::size_t min_fixed);

// Why a name cannot be written as one signature line's name, or nullptr.
const char* NameProblem(std::string_view name);

// The line as the signature file holds it, with its CR LF.
std::string SignatureFileLine(const DerivedLine& line);

}  // namespace vexa
