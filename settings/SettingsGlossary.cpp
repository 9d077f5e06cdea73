/*
 * Builds the Markdown glossary rows from the settings table. A first pass records the last index
 * of each term, and the main pass writes a term's row only at that index, gathering every setting
 * with that term up to it. When the group changes, a group listed in kRuleLines first gets a row
 * naming its rule and function.
 */
#include "settings/SettingsGlossary.h"

#include <map>
#include <vector>

#include "settings/RunSettings.h"

namespace pembrask {

namespace {

// The line a rule's group of settings has before them, with the function that applies it.
struct RuleLine {
    const char* group;
    const char* term;
    const char* code;
};

constexpr RuleLine kRuleLines[] = {
    {"Software/Pembrask/Specificity", "specificity rule (every later alignment)",
     "SpecificityRule"},
    {"Software/Pembrask/Efficiency",
     "sensitivity rule (the own target), \"efficiency\" in stored keys", "SensitivityRule"},
};

std::string Code(const std::string& text) {
    return "`" + text + "`";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
    return joined;
}

std::string TableLine(const std::string& term, const std::string& keys, const std::string& texts,
                      const std::string& codes) {
    return "| " + term + " | " + keys + " | " + texts + " | " + codes + " |\n";
}

}  // namespace

std::string SettingsGlossaryLines() {
    const std::vector<SettingInfo>& table = SettingsTable();
    std::map<std::string, size_t> lastOfTerm;
    // Later indices overwrite earlier ones, so a term found at 0, 2 and 5 maps to 5.
    for (size_t i = 0; i < table.size(); ++i) lastOfTerm[table[i].term] = i;

    std::string lines;
    const char* group = "";
    for (size_t i = 0; i < table.size(); ++i) {
        const SettingInfo& info = table[i];
        // This compares against the previous setting's group, so a group that comes back after
        // another one gets its rule row again.
        if (std::string(info.group) != group) {
            group = info.group;
            for (const RuleLine& rule : kRuleLines) {
                if (std::string(rule.group) != group) continue;
                const std::string key = SettingKey(info);
                // Only the key up to its first '/' is kept, so "Specificity/Probe Pos" shows as
                // `Specificity/...`; with no '/', npos + 1 wraps to 0 and only `...` remains.
                lines +=
                    TableLine(rule.term, Code(key.substr(0, key.find('/') + 1) + "..."),
                              std::string(PageName(info.dialog.page)) + " page", Code(rule.code));
            }
        }
        if (lastOfTerm[info.term] != i) continue;
        std::vector<std::string> keys, texts, codes;
        for (size_t j = 0; j <= i; ++j) {
            const SettingInfo& same = table[j];
            if (std::string(same.term) != info.term) continue;
            keys.push_back(Code(SettingKey(same)));
            // A caption is added only when it differs from the last one kept, so adjacent repeats
            // collapse into one.
            if (texts.empty() || texts.back() != DialogText(same))
                texts.push_back(DialogText(same));
            // The first field of the page names its struct; the others stand alone.
            codes.push_back(Code(j == 0 ? std::string("RunSettings::") + same.code : same.code));
        }
        lines += TableLine(info.term, Joined(keys), Joined(texts), Joined(codes));
    }
    return lines;
}

}  // namespace pembrask
