#include "report/HtmlText.h"

namespace pembrask::report {

namespace {

// A byte taken as Latin-1, in UTF-8.
void AppendLatin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
}

}  // namespace

std::string HtmlText(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
                // A control character is not allowed in a page's text; DEL and C1 neither.
                if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
                    html += "\xef\xbf\xbd";
                } else {
                    AppendLatin1(html, c);
                }
        }
    }
    return html;
}

std::string JsonText(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    json.reserve(text.size() + 2);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
                    AppendLatin1(json, c);
                }
        }
    }
    json += '"';
    return json;
}

}  // namespace pembrask::report
