#include "json_value.h"

namespace vexa_test {
namespace {

struct Reader {
    const std::string& s;
    std::size_t at = 0;
    bool bad = false;

    void Skip() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    }
    bool Take(char ch) {
        Skip();
        if (at < s.size() && s[at] == ch) {
            ++at;
            return true;
        }
        return false;
    }
    static void PutUtf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (at < s.size() && s[at] != '"') {
            const unsigned char ch = static_cast<unsigned char>(s[at]);
            if (ch < 0x20) return false;  // raw control bytes are not JSON
            if (ch != '\\') {
                out += s[at++];
                continue;
            }
            if (++at >= s.size()) return false;
            const char e = s[at++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (at + 4 > s.size()) return false;
                    const std::uint32_t c =
                        static_cast<std::uint32_t>(std::stoul(s.substr(at, 4), nullptr, 16));
                    at += 4;
                    PutUtf8(out, c);
                    break;
                }
                default: return false;
            }
        }
        return Take('"');
    }
    // Each value is returned by a plain return of the local, so that it is
    // moved, not copied: a record of many sections would otherwise be
    // copied whole at every level it is nested in.
    JsonValue Value() {
        JsonValue v;
        Skip();
        if (at >= s.size()) return v;
        const char ch = s[at];
        if (ch == '{') {
            ++at;
            v.kind = JsonValue::Kind::Object;
            if (Take('}')) return v;
            do {
                std::string key;
                if (!String(key) || !Take(':')) return JsonValue{};
                JsonValue item = Value();
                if (item.kind == JsonValue::Kind::Bad || v.fields.count(key) > 0) return JsonValue{};
                v.fields.emplace(key, std::move(item));
            } while (Take(','));
            if (!Take('}')) return JsonValue{};
            return v;
        }
        if (ch == '[') {
            ++at;
            v.kind = JsonValue::Kind::Array;
            if (Take(']')) return v;
            do {
                JsonValue item = Value();
                if (item.kind == JsonValue::Kind::Bad) return JsonValue{};
                v.items.push_back(std::move(item));
            } while (Take(','));
            if (!Take(']')) return JsonValue{};
            return v;
        }
        if (ch == '"') {
            v.kind = JsonValue::Kind::String;
            if (!String(v.text)) return JsonValue{};
            return v;
        }
        for (const char* word : {"true", "false", "null"}) {
            const std::string w(word);
            if (s.compare(at, w.size(), w) == 0) {
                at += w.size();
                v.kind = w == "null" ? JsonValue::Kind::Null : JsonValue::Kind::Bool;
                v.boolean = w == "true";
                return v;
            }
        }
        const std::size_t start = at;
        if (at < s.size() && s[at] == '-') ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        if (at == start) return v;
        v.kind = JsonValue::Kind::Number;
        v.number = std::stoll(s.substr(start, at - start));
        return v;
    }
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue kBad;
    const auto it = fields.find(key);
    return it == fields.end() ? kBad : it->second;
}

JsonValue ParseJson(const std::string& text) {
    Reader reader{text};
    JsonValue v = reader.Value();
    reader.Skip();
    if (reader.at < text.size() && text[reader.at] == '\n') ++reader.at;
    if (reader.at != text.size()) return JsonValue{};
    return v;
}

std::vector<std::string> JsonLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace vexa_test
