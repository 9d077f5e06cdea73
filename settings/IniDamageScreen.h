#pragma once

// Screening a settings file for lines that Qt's INI reader would decode as binary values.

#include <string>
#include <vector>

namespace pembrask {

// Qt reads an INI value written "@Variant(...)" (and "@DateTime(...)", "@Rect(...)" and the
// like) by deserialising it, with QDataStream trusting the lengths it finds: a damaged file
// could make it ask for gigabytes. No setting is ever stored that way (Qt writes a text that
// starts with '@' as "@@"), so a line whose value, or an element of it, starts with "@Name("
// for any Name but String and ByteArray is damage. Returns the text without those lines,
// and adds the key of each (as the line names it) to damagedKeys.
std::string DefuseSettingsText(const std::string& text, std::vector<std::string>& damagedKeys);

// Why a settings file's text is no INI text at all, empty when it may be one: Qt writes every
// control character of a value as an escape, so a raw one ("byte 0x00 at offset 12") means
// that the file is something else, a binary file or random bytes written over it.
std::string NonTextByte(const std::string& text);

}  // namespace pembrask
