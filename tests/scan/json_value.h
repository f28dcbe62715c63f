// A small reader of the JSON that vexa-scan writes, for the tests: objects,
// arrays, strings (with \uXXXX escapes made UTF-8 again), numbers, true,
// false and null. A malformed text gives a value of kind Bad.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexa_test {

struct JsonValue {
    enum class Kind { Bad, Null, Bool, Number, String, Array, Object } kind = Kind::Bad;
    bool boolean = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    // The field `key` of an object, or a Bad value.
    const JsonValue& operator[](const std::string& key) const;
    bool Has(const std::string& key) const { return fields.count(key) > 0; }
};

// Reads one whole JSON text; trailing bytes other than a LF make it Bad.
JsonValue ParseJson(const std::string& text);

// The lines of a JSON Lines text, each ending in LF.
std::vector<std::string> JsonLines(const std::string& text);

}  // namespace vexa_test
