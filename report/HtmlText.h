#pragma once

// Text of the probe table and the settings made safe for a report page. That text comes from
// outside (gene names, probe names, paths) and is shown as the table holds it: UTF-8 as UTF-8,
// and each byte that is no part of a well-formed UTF-8 character as U+FFFD, the replacement
// character, so that the page is valid UTF-8 whatever the table holds and no name is garbled
// into other letters (a filter finds "gène" as it was typed).

#include <string>

namespace pembrask::report {

// For an element's text or an attribute's value in double quotes: & < > " ' as character
// references, control characters other than tab and line feed (C1 ones too) as U+FFFD.
std::string HtmlText(const std::string& text);

// A JSON string, quotes included, that may stand inside a <script> element: < > & are
// written as \u escapes, so no text can close the element or open a comment there.
std::string JsonText(const std::string& text);

}  // namespace pembrask::report
