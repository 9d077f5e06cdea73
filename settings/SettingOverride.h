#pragma once

// One setting changed from a "KEY=VALUE" text, as `pembrask-cli --set` gives it.

#include <string>

namespace pembrask {

struct RunSettings;

// Sets one setting from "KEY=VALUE", KEY being the value name for the first group and
// "Group/Value name" for the others ("Specificity/Probe Pos=40", "Summary=1").
// A value that is not an integer where one is needed, or that a run cannot use, is refused.
// Returns an empty string on success, else the reason.
std::string ApplySettingOverride(RunSettings& settings, const std::string& assignment);

}  // namespace pembrask
