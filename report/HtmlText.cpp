#include "report/HtmlText.h"

namespace pembrask::report {

namespace {

constexpr const char* kReplacement = "\xef\xbf\xbd";  // U+FFFD

// The length of the well-formed UTF-8 character at text[at] (2 to 4 bytes, not overlong, no
// surrogate, at most U+10FFFF), or 0 when the bytes there are none.
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&text](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    size_t length;
    unsigned low = 0x80;
    unsigned high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // overlong
        if (lead == 0xed) high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // overlong
        if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

// Appends the character that starts at text[at] when it is well-formed UTF-8 and no C1
// control, else U+FFFD for its first byte; returns the bytes taken.
size_t AppendUtf8(std::string& out, const std::string& text, size_t at) {
    const size_t length = Utf8Length(text, at);
    // U+0080 to U+009F, the C1 controls, are no text either.
    const bool control = length == 2 && static_cast<unsigned char>(text[at]) == 0xc2 &&
                         static_cast<unsigned char>(text[at + 1]) < 0xa0;
    if (length == 0 || control) {
        out += kReplacement;
        return length == 0 ? 1 : length;
    }
    out.append(text, at, length);
    return length;
}

}  // namespace

std::string HtmlText(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += AppendUtf8(html, text, i);
            continue;
        }
        ++i;
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\'':
                html += "&#39;";
                break;
            case '\t':
            case '\n':
                html += static_cast<char>(c);
                break;
            default:
                // A control character is not allowed in a page's text; DEL neither.
                if (c < 0x20 || c == 0x7f) {
                    html += kReplacement;
                } else {
                    html += static_cast<char>(c);
                }
        }
    }
    return html;
}

std::string JsonText(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    json.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += AppendUtf8(json, text, i);
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
                    json += "\\u00";
                    json += kHex[c >> 4];
                    json += kHex[c & 15];
                } else {
                    json += static_cast<char>(c);
                }
        }
    }
    json += '"';
    return json;
}

}  // namespace pembrask::report
