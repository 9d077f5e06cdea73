#include "settings/IniDamageScreen.h"

#include <QByteArray>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace pembrask {

namespace {

// The character an INI escape at text[at] (a backslash) stands for, as Qt reads it: \xHH...
// in hexadecimal, \ooo in octal, otherwise the letter's own meaning; at moves past it.
unsigned long EscapedCharacter(const std::string& text, size_t& at) {
    ++at;  // the backslash
    if (at >= text.size()) return 0;
    const char c = text[at];
    const auto digits = [&](int base, const char* set) {
        unsigned long code = 0;
        while (at < text.size() && std::strchr(set, text[at]) && text[at] != '\0') {
            code =
                code * static_cast<unsigned long>(base) +
                static_cast<unsigned long>(std::strchr("0123456789abcdef", std::tolower(text[at])) -
                                           "0123456789abcdef");
            if (code > 0x10FFFF) code = 0x10FFFF + 1;
            ++at;
        }
        return code;
    };
    if (c == 'x') {
        ++at;
        return digits(16, "0123456789abcdefABCDEF");
    }
    if (c >= '0' && c <= '7') return digits(8, "01234567");
    ++at;
    return static_cast<unsigned char>(c);
}

// Whether Qt would hand this INI value, or one of its elements (split at commas outside double
// quotes), to its decoder of binary values: an element whose text, as Qt reads it (quotes
// dropped, blanks outside them before the text dropped, escapes read, a backslash at a line's
// end joining the next), starts with "@Name(" for a Name other than String and ByteArray.
// "@@" is a plain '@', and "@data/x" stays text.
bool DecodedAsBinary(const std::string& value) {
    size_t at = 0;
    bool quoted = false;
    while (at < value.size()) {
        std::string text;  // the start of the element's text: enough to see "@ByteArray("
        for (; at < value.size();) {
            const char c = value[at];
            if (c == ',' && !quoted) {
                ++at;
                break;
            }
            if (c == '"') {
                quoted = !quoted;
                ++at;
                continue;
            }
            unsigned long code = static_cast<unsigned char>(c);
            if (c == '\\') {
                if (at + 1 < value.size() && (value[at + 1] == '\n' || value[at + 1] == '\r')) {
                    at += 2;  // a line continued
                    if (at < value.size() && (value[at] == '\n' || value[at] == '\r') &&
                        value[at] != value[at - 1]) {
                        ++at;
                    }
                    continue;
                }
                code = EscapedCharacter(value, at);
            } else {
                ++at;
                const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
                if (blank && !quoted && text.empty()) continue;
            }
            if (text.size() < 16) text += code < 0x80 ? static_cast<char>(code) : '?';
        }
        if (text.size() > 1 && text[0] == '@') {
            size_t name = 1;
            while (name < text.size() && std::isalpha(static_cast<unsigned char>(text[name]))) {
                ++name;
            }
            const std::string type = text.substr(1, name - 1);
            const bool bracket = name < text.size() ? text[name] == '(' : text.size() >= 16;
            if (!type.empty() && bracket && type != "String" && type != "ByteArray") return true;
        }
    }
    return false;
}

}  // namespace

std::string DefuseSettingsText(const std::string& text, std::vector<std::string>& damagedKeys) {
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // One line as Qt's INI reader cuts it: it ends at a CR or LF outside double quotes,
        // or at a ';' (a comment follows) outside them; a backslash takes the next character
        // (a line end too) along; the key ends at the first '=' outside quotes.
        const size_t start = at;
        size_t lineStart = at;
        while (lineStart < text.size() && (text[lineStart] == ' ' || text[lineStart] == '\t' ||
                                           text[lineStart] == '\r' || text[lineStart] == '\n')) {
            ++lineStart;
        }
        size_t i = lineStart;
        size_t equals = std::string::npos;
        bool quoted = false;
        while (i < text.size()) {
            const char c = text[i++];
            if (c == '=') {
                if (!quoted && equals == std::string::npos) equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (!quoted) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < text.size()) {
                    const char next = text[i++];
                    if (i < text.size() &&
                        ((next == '\n' && text[i] == '\r') || (next == '\r' && text[i] == '\n'))) {
                        ++i;
                    }
                }
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ';') {
                if (i == lineStart + 1) {
                    // A comment: to its end, then the line starts anew after the blanks.
                    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
                    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                                               text[i] == '\r' || text[i] == '\n')) {
                        ++i;
                    }
                    lineStart = i;
                } else if (!quoted) {
                    --i;  // the rest of the line is a comment, read as a line of its own
                    break;
                }
            }
        }
        if (i <= start) i = start + 1;  // never stand still
        at = i;
        const std::string line = text.substr(start, i - start);
        const bool section = lineStart < text.size() && text[lineStart] == '[';
        if (section || equals == std::string::npos ||
            !DecodedAsBinary(text.substr(equals + 1, i - equals - 1))) {
            kept += line;
            continue;
        }
        kept += text.substr(start, lineStart - start);  // the line ends before it stay
        std::string key = text.substr(lineStart, equals - lineStart);
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!key.empty() && blank(key.back())) key.pop_back();
        const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(key));
        damagedKeys.push_back(decoded.toStdString());
    }
    return kept;
}

std::string NonTextByte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 127) {
            char shown[64];
            std::snprintf(shown, sizeof shown, "byte 0x%02X at offset %zu", byte, i);
            return shown;
        }
    }
    return "";
}

}  // namespace pembrask
