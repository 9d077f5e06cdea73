#pragma once

// Text of the probe table and the settings made safe for a report page. That text comes from
// outside (gene names, probe names, paths) and is single-byte: bytes above 127 are taken as
// Latin-1, as the window shows them, so the page is valid UTF-8 whatever the table holds.

#include <string>

namespace pembrask::report {

// For an element's text or an attribute's value in double quotes: & < > " ' as character
// references, control characters other than tab and line feed as U+FFFD.
std::string HtmlText(const std::string& text);

// A JSON string, quotes included, that may stand inside a <script> element: < > & are
// written as \u escapes, so no text can close the element or open a comment there.
std::string JsonText(const std::string& text);

}  // namespace pembrask::report
