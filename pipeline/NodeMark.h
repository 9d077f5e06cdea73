#pragma once

// The record attached to every gene and probe node of the result tree. Workers and the
// acceptance rules write it from their own threads while the window draws it, so every field
// is atomic; the tree owns the mark and frees it exactly once, with its node.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pembrask {

// How a node is drawn: black, blue, red, bold green.
enum class DisplayState : int32_t {
    NotRun = 0,
    Running = 1,
    Failed = 2,
    Passed = 3,
};

// Which rule had the last word on a probe (or, for a drawn node, what the tree wrote back).
enum class Verdict : uint8_t {
    FailedSpecificity = 0,
    FailedSensitivity = 1,
    Passed = 2,
    Failed = 3,
    None = 4,
};

// Why that rule rejected, or None when it accepted.
enum class Reason : uint8_t {
    Condition = 0,
    Score = 1,
    Length = 2,
    None = 3,
};

// Anything a node may own besides its mark; destroyed with the node.
class OwnedObject {
public:
    virtual ~OwnedObject() = default;
};

struct NodeMark {
    std::unique_ptr<OwnedObject> ownedObject;
    std::atomic<DisplayState> displayState{DisplayState::NotRun};
    std::atomic<Verdict> verdict{Verdict::None};
    std::atomic<Reason> reason{Reason::None};
};

// The status text of a verdict and reason: "Failed Specificity: Score", "Passed", "" and so on.
std::string StatusText(Verdict verdict, Reason reason);
inline std::string StatusText(const NodeMark& mark) {
    return StatusText(mark.verdict.load(), mark.reason.load());
}

// The verdict a node shows once the tree has drawn it: a passed node reads "Passed" whichever
// rule ran last, and a failed gene "Failed"; a failed probe keeps the rule's own verdict.
// The tree writes it back into the mark when it draws the node; the results table and
// `explain` use it directly, so all three show the same text.
Verdict ShownVerdict(DisplayState state, Verdict verdict, bool hasChildren);

// StatusText of ShownVerdict: the one text every view shows for a node.
inline std::string ShownStatusText(DisplayState state, Verdict verdict, Reason reason,
                                   bool hasChildren) {
    return StatusText(ShownVerdict(state, verdict, hasChildren), reason);
}

}  // namespace pembrask
