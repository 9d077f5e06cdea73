/*
 * Parses JSON text from blastn into a tree of JsonValue, then answers lookups without throwing.
 * JsonParser is a recursive descent over a reference to the text and one byte position that every
 * helper advances. Malformed input throws runtime_error naming that byte offset. A missing member,
 * a wrong kind or a non-array yields a shared null, empty string or empty list instead.
 */
#include "JsonValue.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace blastall {

namespace {
// These live for the whole program, so the accessors can return a reference even when nothing
// matches.
const JsonValue kNull;
const std::string kEmpty;
const std::vector<JsonValue> kNoItems;
}  // namespace

class JsonParser {
public:
    // Only a reference to the text is kept, so the text must outlive the parser, as it does within
    // parse.
    explicit JsonParser(const std::string& text) : text_(text) {}

    JsonValue document() {
        JsonValue v = value();
        skipSpace();
        // After the one top-level value only whitespace may follow; "{} x" fails at byte 3.
        if (pos_ != text_.size()) fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error("malformed JSON from blastn (" + std::string(what) + " at byte " +
                                 std::to_string(pos_) + ")");
    }

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }

    // Whitespace is skipped first, so after peek pos_ stands on the next token's first byte.
    char peek() {
        skipSpace();
        if (pos_ >= text_.size()) fail("unexpected end");
        return text_[pos_];
    }

    void expect(char c) {
        if (peek() != c) fail("unexpected character");
        ++pos_;
    }

    // No whitespace is skipped here; value's peek has already done that. Only a prefix is matched,
    // so "truex" takes "true" and leaves 'x' to fail later.
    bool literal(const char* word) {
        const std::string w(word);
        if (text_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }

    JsonValue value() {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind_ = JsonValue::Kind::Object;
            ++pos_;
            if (peek() == '}') {
                ++pos_;
                return v;
            }
            for (;;) {
                if (peek() != '"') fail("expected a member name");
                std::string key = stringBody();
                expect(':');
                // A repeated member name keeps its last value, since the assignment overwrites.
                v.members_[key] = value();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind_ = JsonValue::Kind::Array;
            ++pos_;
            if (peek() == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                v.items_.push_back(value());
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind_ = JsonValue::Kind::String;
            v.string_ = stringBody();
            return v;
        }
        if (literal("true") || literal("false")) {
            v.kind_ = JsonValue::Kind::Bool;
            // Both words have been consumed by now; only "true" ends in "ue", while "false" ends
            // in "se".
            v.bool_ = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return v;
        }
        // A null is the default-constructed value, the same kind that kNull holds.
        if (literal("null")) return v;
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        // The number extends as far as strtod reads. c_str guarantees a terminator, so strtod
        // stops at the end of the text.
        v.number_ = std::strtod(begin, &end);
        if (end == begin) fail("unexpected character");
        pos_ += static_cast<size_t>(end - begin);
        v.kind_ = JsonValue::Kind::Number;
        return v;
    }

    // Expects pos_ on the opening quote. It leaves pos_ after the closing quote, with escapes
    // decoded and other bytes copied unchanged.
    std::string stringBody() {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("unexpected end");
            c = text_[pos_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u':
                    out += codePoint();
                    break;
                default:
                    // Any other escaped character is kept as itself.
                    out += c;
                    break;  // \" \\ \/
            }
        }
        if (pos_ >= text_.size()) fail("unterminated string");
        ++pos_;
        return out;
    }

    // Reports are single-byte text, so a code point above 255 cannot be shown and becomes '?'.
    char codePoint() {
        if (pos_ + 4 > text_.size()) fail("short \\u escape");
        const unsigned long cp = std::strtoul(text_.substr(pos_, 4).c_str(), nullptr, 16);
        pos_ += 4;
        return cp < 256 ? static_cast<char>(cp) : '?';
    }

    const std::string& text_;
    size_t pos_ = 0;
};

JsonValue JsonValue::parse(const std::string& text) {
    return JsonParser(text).document();
}

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // Non-objects and missing names both give kNull, so a chain such as v["a"]["b"] ends in null
    // instead of throwing.
    if (kind_ != Kind::Object) return kNull;
    const auto it = members_.find(key);
    return it == members_.end() ? kNull : it->second;
}

const std::vector<JsonValue>& JsonValue::items() const {
    return kind_ == Kind::Array ? items_ : kNoItems;
}

int64_t JsonValue::integer(int64_t fallback) const {
    // llround sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Any other kind
    // returns fallback.
    return kind_ == Kind::Number ? static_cast<int64_t>(std::llround(number_)) : fallback;
}

const std::string& JsonValue::string() const {
    return kind_ == Kind::String ? string_ : kEmpty;
}

}  // namespace blastall
