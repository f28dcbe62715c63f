// Clustering of samples by start-up routine, and the lines made of the
// clusters.
//
// Samples with equal masked code are one item from the start. Then the two
// clusters whose merge keeps the most fixed bytes are merged, again and
// again, as long as the merge keeps at least the minimum of fixed bytes and
// either half of the fixed bytes of the more specific of the two, or all of
// those of the more general one. Fixed bytes are counted as the minimum
// counts them (LineWeight): for a routine held whole up to the jump that
// leaves it, its operands count too. Merging two different start-up routines
// would throw most of them away; a routine whose line runs on in some
// builds (into whatever function the linker put next) merges whole into the
// line of the others. Items are ordered by their code before anything
// is compared and every tie goes to the lower index, so the outcome depends
// on the samples alone, never on the order they were given in.
#include <algorithm>
#include <tuple>

#include "sigmake/derive.h"
#include "signature/line_rules.h"

namespace vexa {
namespace {

struct Cluster {
    MaskedCode code;
    std::vector<std::size_t> members;
    std::size_t weight = 0;
    bool alive = true;
};

// A cluster's best partner: the highest merged score, the lowest index on
// a tie. `partner` is npos when no merge is worth making.
struct Partner {
    std::size_t score = 0;
    std::size_t partner = static_cast<std::size_t>(-1);
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

auto OrderKey(const MaskedCode& code) {
    return std::tie(code.length, code.exit_end, code.starts, code.kind, code.bytes);
}

bool CodeLess(const MaskedCode& a, const MaskedCode& b) { return OrderKey(a) < OrderKey(b); }
bool CodeEqual(const MaskedCode& a, const MaskedCode& b) { return OrderKey(a) == OrderKey(b); }

struct Clustering {
    std::vector<Cluster> clusters;
    std::size_t min_fixed = kMinFixedBytes;
};

bool WorthMerging(std::size_t merged, std::size_t a, std::size_t b, std::size_t min_fixed) {
    if (merged == 0 || merged < min_fixed) return false;
    return 2 * merged >= std::max(a, b) || merged == std::min(a, b);
}

// The merged score of clusters r and c when worth merging, else 0.
std::size_t MergeScore(const Clustering& state, std::size_t r, std::size_t c) {
    const std::vector<Cluster>& clusters = state.clusters;
    const std::size_t merged = LineWeight(MergeCode(clusters[r].code, clusters[c].code));
    return WorthMerging(merged, clusters[r].weight, clusters[c].weight, state.min_fixed) ? merged : 0;
}

bool Better(std::size_t score, std::size_t partner, const Partner& than) {
    if (score == 0) return false;
    return score > than.score || (score == than.score && partner < than.partner);
}

Partner BestPartner(const Clustering& state, std::size_t r) {
    Partner best;
    for (std::size_t c = 0; c < state.clusters.size(); ++c) {
        if (c == r || !state.clusters[c].alive) continue;
        const std::size_t score = MergeScore(state, r, c);
        if (Better(score, c, best)) best = Partner{score, c};
    }
    return best;
}

std::vector<Cluster> DistinctItems(const std::vector<MaskedCode>& samples) {
    std::vector<std::size_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return CodeLess(samples[a], samples[b]); });
    std::vector<Cluster> items;
    for (const std::size_t i : order) {
        if (items.empty() || !CodeEqual(items.back().code, samples[i])) {
            items.push_back(Cluster{samples[i], {}, LineWeight(samples[i]), true});
        }
        items.back().members.push_back(i);
    }
    return items;
}

void MergeClusters(Clustering& state) {
    std::vector<Cluster>& clusters = state.clusters;
    std::vector<Partner> best(clusters.size());
    for (std::size_t r = 0; r < clusters.size(); ++r) best[r] = BestPartner(state, r);
    for (;;) {
        // The pair of the highest score; on a tie the lowest first index,
        // then the lowest second.
        std::size_t a = kNone, b = kNone, score = 0;
        for (std::size_t r = 0; r < clusters.size(); ++r) {
            if (!clusters[r].alive || best[r].partner == kNone) continue;
            const std::size_t lo = std::min(r, best[r].partner), hi = std::max(r, best[r].partner);
            if (best[r].score > score || (best[r].score == score && std::tie(lo, hi) < std::tie(a, b))) {
                a = lo;
                b = hi;
                score = best[r].score;
            }
        }
        if (a == kNone) return;
        clusters[a].code = MergeCode(clusters[a].code, clusters[b].code);
        clusters[a].weight = LineWeight(clusters[a].code);
        clusters[a].members.insert(clusters[a].members.end(), clusters[b].members.begin(),
                                   clusters[b].members.end());
        std::sort(clusters[a].members.begin(), clusters[a].members.end());
        clusters[b].alive = false;
        clusters[b].members.clear();
        best[a] = BestPartner(state, a);
        for (std::size_t r = 0; r < clusters.size(); ++r) {
            if (r == a || !clusters[r].alive) continue;
            if (best[r].partner == a || best[r].partner == b) {
                best[r] = BestPartner(state, r);
                continue;
            }
            const std::size_t with_a = MergeScore(state, r, a);
            if (Better(with_a, a, best[r])) best[r] = Partner{with_a, a};
        }
    }
}

}  // namespace

std::vector<DerivedLine> DeriveLines(std::string_view name, const std::vector<MaskedCode>& samples,
                                     std::size_t min_fixed) {
    std::vector<MaskedCode> codes = samples;
    for (MaskedCode& code : codes) DropFillAfterExit(code, min_fixed);
    Clustering state{DistinctItems(codes), min_fixed};
    MergeClusters(state);
    std::vector<DerivedLine> lines;
    for (Cluster& cluster : state.clusters) {
        if (!cluster.alive) continue;
        DerivedLine line;
        line.code = cluster.code;
        line.members = std::move(cluster.members);
        line.kept = cluster.weight >= min_fixed && CountOfKind(cluster.code, TokenKind::Fixed) > 0;
        lines.push_back(std::move(line));
    }
    // The largest cluster first; equal sizes by their tokens, then by the
    // rest of their code, so that the order is fixed by the samples alone.
    std::sort(lines.begin(), lines.end(), [](const DerivedLine& a, const DerivedLine& b) {
        if (a.members.size() != b.members.size()) return a.members.size() > b.members.size();
        const std::string ta = TokenText(a.code), tb = TokenText(b.code);
        if (ta != tb) return ta < tb;
        return CodeLess(a.code, b.code);
    });
    std::size_t variant = 0;
    for (DerivedLine& line : lines) {
        if (!line.kept) continue;
        ++variant;
        line.name = std::string(name);
        if (variant > 1) line.name += " (variant " + std::to_string(variant) + ")";
    }
    return lines;
}

const char* NameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    for (const char ch : name) {
        if (ch == ',') return "a comma would end the name";
        if (ch == '\r' || ch == '\n') return "a line end would end the line";
        if (ch == '\x1A') return "a 1Ah byte would end the file";
    }
    if (name.front() == '#') return "a leading \"#\" would make the line a comment";
    if (name.front() == ' ' || name.back() == ' ')
        return "leading and trailing spaces are dropped when it is read";
    return nullptr;
}

std::string SignatureFileLine(const DerivedLine& line) {
    return line.name + ", " + TokenText(line.code) + "\r\n";
}

}  // namespace vexa
