#pragma once

// The record attached to every gene and probe node of the result tree. Workers and the
// acceptance rules write it from their own threads while the window draws it, so every field
// is atomic; the tree owns the mark and frees it exactly once, with its node.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pembrask {

namespace DisplayState {
constexpr int32_t NotRun = 0;
constexpr int32_t Running = 1;
constexpr int32_t Failed = 2;
constexpr int32_t Passed = 3;
}  // namespace DisplayState

namespace Verdict {
constexpr uint8_t FailedSpecificity = 0;
constexpr uint8_t FailedSensitivity = 1;
constexpr uint8_t Passed = 2;
constexpr uint8_t Failed = 3;
constexpr uint8_t None = 4;
}  // namespace Verdict

namespace Reason {
constexpr uint8_t Condition = 0;
constexpr uint8_t Score = 1;
constexpr uint8_t Length = 2;
constexpr uint8_t None = 3;
}  // namespace Reason

// Anything a node may own besides its mark; destroyed with the node.
class OwnedObject {
public:
    virtual ~OwnedObject() = default;
};

struct NodeMark {
    std::unique_ptr<OwnedObject> ownedObject;
    std::atomic<int32_t> displayState{DisplayState::NotRun};
    std::atomic<uint8_t> verdict{Verdict::None};
    std::atomic<uint8_t> reason{Reason::None};
};

// The text the status bar shows for a node with this verdict and reason:
// "Failed Specificity: Score", "Passed", "" and so on.
std::string NodeStatusText(uint8_t verdict, uint8_t reason);

}  // namespace pembrask
