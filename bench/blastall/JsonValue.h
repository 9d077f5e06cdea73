#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace blastall {

// The blastall layer's former JSON reader, kept for bench/blastall/reader-bench to compare
// with: a small document model, enough for the one document that blastn -outfmt 15 writes.
// A library of our own rather than Qt's keeps the program free of a large shared library
// that every call would otherwise load.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;

    // Throws std::runtime_error with the byte offset when the text is not valid JSON.
    static JsonValue parse(const std::string& text);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // Member lookup; a missing member (or a value that is not an object) gives a null value.
    const JsonValue& operator[](const std::string& key) const;
    const std::vector<JsonValue>& items() const;

    double number(double fallback = 0) const { return kind_ == Kind::Number ? number_ : fallback; }
    int64_t integer(int64_t fallback = 0) const;
    const std::string& string() const;

private:
    friend class JsonParser;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::map<std::string, JsonValue> members_;
};

}  // namespace blastall
