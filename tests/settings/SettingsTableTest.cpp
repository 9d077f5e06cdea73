// The settings table as the dialog, --help and README.md take it: every row complete enough
// for the dialog to make its field, and the glossary of README.md as the table makes it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "settings/RunSettings.h"
#include "settings/SettingsGlossary.h"

using namespace pembrask;

namespace {

// The kinds of setting each kind of widget edits.
bool WidgetFits(const SettingInfo& info) {
    switch (info.dialog.widget) {
        case SettingWidget::OpenFile:
        case SettingWidget::SaveFile:
        case SettingWidget::Database:
        case SettingWidget::Line:
        case SettingWidget::Combo:
            return info.kind == SettingKind::Text;
        case SettingWidget::Percentage:
        case SettingWidget::Count:
        case SettingWidget::Radio:
            return info.kind == SettingKind::Integer;
        case SettingWidget::Check:
            return info.kind == SettingKind::Switch;
    }
    return false;
}

bool IsFile(SettingWidget widget) {
    return widget == SettingWidget::OpenFile || widget == SettingWidget::SaveFile ||
           widget == SettingWidget::Database;
}

}  // namespace

// What the dialog needs of a row to make its field: a widget for the setting's kind, the
// object names its widgets take (no two alike), the words of each radio button or list item,
// and for a greyed-out field the setting it follows.
TEST(SettingsTable, EveryRowGivesTheDialogWhatItsFieldNeeds) {
    std::set<std::string> names;
    for (const SettingInfo& info : SettingsTable()) {
        const SettingDialogPlace& place = info.dialog;
        SCOPED_TRACE(SettingKey(info));
        EXPECT_TRUE(WidgetFits(info));
        EXPECT_NE(*info.caption, '\0');
        EXPECT_NE(*info.term, '\0');
        EXPECT_NE(*info.code, '\0');
        EXPECT_NE(*place.name, '\0');
        const bool carriesCaption =
            place.widget == SettingWidget::Check || place.widget == SettingWidget::Radio;
        EXPECT_EQ(*place.label == '\0', carriesCaption) << "a caption label where none is shown";
        EXPECT_EQ(*place.browse != '\0', IsFile(place.widget)) << "a browse button";
        for (const char* name : {place.name, place.label, place.browse}) {
            if (*name) {
                EXPECT_TRUE(names.insert(name).second) << name << " names two widgets";
            }
        }
        if (place.widget == SettingWidget::Radio) {
            EXPECT_EQ(static_cast<int64_t>(place.items.size()),
                      int64_t{info.maximum} - info.minimum + 1);
        } else if (place.widget == SettingWidget::Combo) {
            EXPECT_FALSE(info.choices.empty());
            EXPECT_EQ(place.items.size(), info.choices.size());
        } else {
            EXPECT_TRUE(place.items.empty());
        }
        if (place.onlyWith) {
            EXPECT_NO_THROW(SettingOf(place.onlyWith));
        }
        if (place.tabAfterLine >= 0) {
            bool lineExists = false;
            for (const SettingInfo* other : SettingsOnPage(place.page)) {
                lineExists = lineExists || other->dialog.line == place.tabAfterLine;
            }
            EXPECT_TRUE(lineExists) << "Tab comes after line " << place.tabAfterLine;
        }
    }
}

// README.md's glossary names the settings as the table does: a setting added, renamed or
// given another caption changes the lines, and the page must follow.
TEST(SettingsTable, TheReadmeGlossaryHoldsTheLinesTheTableMakes) {
    std::ifstream file(std::string(PEMBRASK_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file) << "README.md cannot be read";
    const std::string readme((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    const size_t glossary = readme.find("\n## Glossary\n");
    ASSERT_NE(glossary, std::string::npos) << "README.md has no section \"## Glossary\"";
    const std::string lines = SettingsGlossaryLines();
    const size_t found = readme.find(lines, glossary);
    const size_t nextSection = readme.find("\n## ", glossary + 1);
    EXPECT_TRUE(found != std::string::npos && found < nextSection)
        << "The settings' lines of the Glossary in README.md are not those the settings table "
           "(settings/RunSettings.cpp) makes. Replace them, from the first line that names a "
           "stored key to the last, with these lines; the lines after them, which name no "
           "setting, stay:\n"
        << lines;
}

// Settings that share a glossary term share its line, which lists their keys, captions and
// fields in table order; each rule's group has its line before its own settings.
TEST(SettingsTable, GlossaryLinesMergeASharedTermAndIntroduceEachRule) {
    const std::string lines = SettingsGlossaryLines();
    EXPECT_NE(lines.find("| strands | `Specificity/Strand`, `Efficiency/Strand` | Strand Value | "
                         "`SpecStrand`, `SensitivityStrand` |\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("| cluster | `BLAST/Cluster`, `BLAST/Cluster Options` | Cluster, "
                         "Cluster Options | `Cluster`, `ClusterOptions` |\n"),
              std::string::npos)
        << lines;
    const size_t rule = lines.find("| `Specificity/...` | Specificity page | `SpecificityRule` |");
    const size_t firstOfRule = lines.find("`Specificity/5' End Matches`");
    const size_t lastBefore = lines.find("`Summary`");
    ASSERT_NE(rule, std::string::npos) << lines;
    EXPECT_LT(lastBefore, rule);
    EXPECT_LT(rule, firstOfRule);
    EXPECT_EQ(lines.rfind("| probe table | `Input Filename` | Array Designer Output File | "
                          "`RunSettings::InputFilename` |\n",
                          0),
              0u)
        << lines;
}
