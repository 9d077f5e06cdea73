/*
 * Parses one KEY=VALUE text and writes the value into RunSettings through the member pointer of
 * the setting that the key names. Text values are checked as they stand, while integers and
 * switches are first parsed as 32-bit integers, and a switch is on for any nonzero number.
 */
#include "settings/SettingOverride.h"

#include "base/Int32.h"
#include "settings/RunSettings.h"

namespace pembrask {

std::string ApplySettingOverride(RunSettings& settings, const std::string& assignment) {
    // The text is split at the first '=', so "A=b=c" gives key "A" and value "b=c".
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) return "expected KEY=VALUE, got '" + assignment + "'";
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    if (const SettingInfo* info = FindSetting(key)) {
        if (info->kind == SettingKind::Text) {
            if (!IsAllowed(*info, value)) return NotAllowedMessage(*info, value, key);
            settings.*info->text = value;
            return "";
        }
        int32_t number = 0;
        if (!ParseInt32(value, number)) {
            return "'" + value + "' is not a valid integer value for '" + key + "'";
        }
        if (!IsAllowed(*info, number)) return NotAllowedMessage(*info, value, key);
        if (info->kind == SettingKind::Integer) {
            settings.*info->integer = number;
        } else {
            settings.*info->flag = number != 0;
        }
        return "";
    }
    // An unknown key is answered with every known key, in table order.
    std::string known;
    for (const SettingInfo& info : SettingsTable()) {
        known += (known.empty() ? "" : ", ") + SettingKey(info);
    }
    return "unknown setting '" + key + "' (known: " + known + ")";
}

}  // namespace pembrask
