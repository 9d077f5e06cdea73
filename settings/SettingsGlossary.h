#pragma once

// The settings' lines of the Glossary in README.md, made from the settings table so that the
// page names every setting by its stored key, its dialog caption and its field, and no
// setting the program no longer has. tests/settings holds README.md to them.

#include <string>

namespace pembrask {

// The Markdown table lines "| term | `Key` | Dialog caption | `Field` |", one for each term
// in table order: settings that share a term share the line of the last of them, and each
// rule's group has a line of its own before its settings. Every line ends in a newline.
std::string SettingsGlossaryLines();

}  // namespace pembrask
