/*
 * Quotes text as a JSON string byte by byte. Each byte becomes a fixed escape or itself, so bytes
 * above 127 are written as their Latin-1 code points.
 */
#include "base/JsonString.h"

namespace pembrask {

std::string JsonString(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string json = "\"";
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
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    json += "\\u00";
                    json += kHex[c >> 4];
                    json += kHex[c & 15];
                } else {
                    json += static_cast<char>(c);
                }
        }
    }
    return json + "\"";
}

}  // namespace pembrask
