#include <cstring>

#include "signature/line_scan.h"
#include "signature/signature.h"

namespace vexa {
namespace {

// Ends the current token of the list. Tokens past the 32nd are only counted.
void CompleteToken(ListScan& list, const CodeDump* code) {
    const std::uint64_t done = list.done;
    list.done += 1;
    if (done < kCodeDumpSize) {
        const auto index = static_cast<std::size_t>(done);
        const SignatureToken token = TokenOf(list.token);
        list.tokens[index] = token;
        if (code != nullptr && !token.wildcard && token.byte != (*code)[index]) list.stopped = true;
    }
    list.token = TokenScan{};
}

void FeedListScan(ListScan& list, const CodeDump* code, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && !list.stopped; ++i) {
        const std::uint8_t ch = bytes[i];
        if (ch == ' ') {
            if (list.started) list.pending_spaces += 1;
            continue;
        }
        if (!list.started) {
            list.started = true;
        } else if (list.pending_spaces > 0) {
            // k spaces end the current token and enclose k - 1 empty ones.
            CompleteToken(list, code);
            for (std::uint64_t k = 1; k < list.pending_spaces && !list.stopped; ++k) {
                CompleteToken(list, code);
            }
            list.pending_spaces = 0;
            if (list.stopped) return;
        }
        FeedTokenScan(list.token, ch);
    }
}

// Trailing spaces were never turned into tokens; an empty list is one
// empty token.
void FinishListScan(ListScan& list, const CodeDump* code) {
    if (!list.stopped) CompleteToken(list, code);
}

void FeedName(LineScan& scan, const std::uint8_t* bytes, std::size_t size) {
    if (scan.name_head.size() < kNameHeldBytes) {
        const std::size_t room = kNameHeldBytes - scan.name_head.size();
        scan.name_head.append(reinterpret_cast<const char*>(bytes), size < room ? size : room);
    }
    for (std::size_t k = size; k > 0; --k) {
        if (bytes[k - 1] != ' ') {
            scan.name_trimmed = scan.name_raw + k;
            break;
        }
    }
    scan.name_raw += size;
}

}  // namespace

void FeedTokenScan(TokenScan& token, std::uint8_t ch) {
    if (token.wildcard_shape) {
        if (ch == '?' && token.stars == 0 && token.question_marks < 2) {
            token.question_marks += 1;
        } else if (ch == '*' && token.stars < 2) {
            token.stars += 1;
        } else {
            token.wildcard_shape = false;
        }
    }
    if (token.in_hex_run) {
        const std::uint8_t digit = kHexDigits.value[ch];
        if (digit == kNotAHexDigit) {
            token.in_hex_run = false;
        } else {
            token.value = static_cast<std::uint8_t>((token.value << 4) | digit);
        }
    }
}

SignatureToken TokenOf(const TokenScan& token) {
    SignatureToken result;
    result.wildcard = token.wildcard_shape;
    result.byte = token.value;
    return result;
}

bool IsWildcardToken(std::string_view token) {
    TokenScan scan;
    for (char ch : token) FeedTokenScan(scan, static_cast<std::uint8_t>(ch));
    return TokenOf(scan).wildcard;
}

std::uint8_t TokenByte(std::string_view token) {
    TokenScan scan;
    for (char ch : token) FeedTokenScan(scan, static_cast<std::uint8_t>(ch));
    return TokenOf(scan).byte;
}

void StartLineScan(LineScan& scan, const CodeDump* code, std::int64_t offset) {
    // The name buffer keeps its capacity from line to line.
    std::string head = std::move(scan.name_head);
    head.clear();
    scan = LineScan{};
    scan.name_head = std::move(head);
    scan.code = code;
    scan.offset = offset;
}

void FeedLineScan(LineScan& scan, const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    if (!scan.started) {
        while (i < size && bytes[i] == ' ') ++i;
        if (i < size) {
            scan.started = true;
            scan.comment = bytes[i] == '#';
            scan.name_offset = scan.offset + static_cast<std::int64_t>(i);
        }
    }
    while (i < size && !scan.comment) {
        if (!scan.after_comma) {
            const void* comma = std::memchr(bytes + i, ',', size - i);
            const std::size_t end =
                comma != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(comma) - bytes)
                                 : size;
            FeedName(scan, bytes + i, end - i);
            if (!scan.whole.stopped) FeedListScan(scan.whole, scan.code, bytes + i, end - i);
            i = end;
            if (comma != nullptr) {
                scan.after_comma = true;
                ++i;
            }
        } else {
            if (!scan.list.stopped) FeedListScan(scan.list, scan.code, bytes + i, size - i);
            break;
        }
    }
    scan.offset += static_cast<std::int64_t>(size);
}

std::optional<SignatureLine> FinishLineScan(LineScan& scan) {
    if (!scan.started || scan.comment) return std::nullopt;
    ListScan& list = scan.after_comma ? scan.list : scan.whole;
    FinishListScan(list, scan.code);
    SignatureLine line;
    line.NameLength = scan.name_trimmed;
    line.NameOffset = scan.name_offset;
    line.Name = scan.name_head.substr(0, scan.name_trimmed < scan.name_head.size()
                                             ? static_cast<std::size_t>(scan.name_trimmed)
                                             : scan.name_head.size());
    line.TokenCount = list.done;
    line.Tokens = list.tokens;
    return line;
}

WholeLineScore ScoreLineFrom(const std::uint8_t* name, const std::uint8_t* token, std::size_t position,
                             const std::uint8_t* cr, const std::uint8_t* comma, const CodeDump& code) {
    WholeLineScore score;
    // The list's leading spaces are no tokens.
    if (position == 0) {
        while (token < cr && *token == ' ') ++token;
    }
    // What the inline loop of ScoreWholeLine leaves: rare tokens, and the
    // lines that are not of the usual form.
    for (;;) {
        // Only spaces left: the list has ended (an empty list is one empty
        // token).
        const std::uint8_t* rest = token;
        while (rest < cr && *rest == ' ') ++rest;
        if (rest == cr) {
            score.count = position == 0 ? 1 : position;
            break;
        }
        if (position == kCodeDumpSize) {
            // Past the dump every token counts without being compared.
            const std::uint8_t* end = cr;
            while (end[-1] == ' ') --end;
            std::uint64_t more = 1;
            for (const std::uint8_t* q = token; q < end; ++q) more += *q == ' ' ? 1u : 0u;
            score.count = position + more;
            break;
        }
        // The token, by the token rules; an empty one (a space right
        // here) is a wildcard.
        TokenScan scan;
        while (token < cr && *token != ' ') FeedTokenScan(scan, *token++);
        const SignatureToken parsed = TokenOf(scan);
        if (!parsed.wildcard && parsed.byte != code[position]) return WholeLineScore{};
        ++position;
        if (token == cr) {
            score.count = position;
            break;
        }
        ++token;  // the space that ends it
    }
    // Only a line that scores needs its name: up to the comma, or the whole
    // line, without the spaces that end it.
    const std::uint8_t* name_end = comma;
    while (name_end > name && name_end[-1] == ' ') --name_end;
    score.name = name;
    score.name_length = static_cast<std::size_t>(name_end - name);
    return score;
}

std::optional<SignatureLine> ParseSignatureLine(std::string_view text) {
    LineScan scan;
    StartLineScan(scan, nullptr, 0);
    FeedLineScan(scan, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return FinishLineScan(scan);
}

void BuildSignaturePattern(const SignatureLine& line, const CodeDump& code, SignaturePattern& pattern) {
    for (std::size_t j = 0; j < kCodeDumpSize && j < line.TokenCount; ++j) {
        const SignatureToken& token = line.Tokens[j];
        pattern[j] = token.wildcard ? code[j] : token.byte;
    }
}

std::uint64_t MatchCount(const SignatureLine& line, const SignaturePattern& pattern, const CodeDump& code) {
    // Positions past the dump have no byte on either side and count as
    // equal, so a line either scores 0 or its whole token count.
    const std::size_t compared =
        line.TokenCount < kCodeDumpSize ? static_cast<std::size_t>(line.TokenCount) : kCodeDumpSize;
    for (std::size_t j = 0; j < compared; ++j) {
        if (pattern[j] != code[j]) return 0;
    }
    return line.TokenCount;
}

}  // namespace vexa
