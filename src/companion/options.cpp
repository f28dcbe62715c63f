#include "companion/options.h"

#include <cstring>

#include "companion/shown_text.h"

namespace vexa {
namespace {

int FindOption(const KnownOption* options, std::size_t option_count, std::string_view name) {
    for (std::size_t k = 0; k < option_count; ++k) {
        if (name == options[k].name || (options[k].alias != nullptr && name == options[k].alias))
            return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const KnownOption* options,
                      std::size_t option_count, std::vector<CommandItem>& items, std::string& error) {
    items.clear();
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            items.push_back(CommandItem{-1, arg});
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // "--name=value": only long options take their value so.
        const std::size_t equals = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        int option = FindOption(options, option_count, name);
        bool attached = false;
        if (option < 0 && arg[1] != '-' && arg.size() > 2) {
            // "-j4": a short alias that takes a value may have it attached.
            const int alias = FindOption(options, option_count, arg.substr(0, 2));
            if (alias >= 0 && options[alias].value != nullptr) {
                option = alias;
                attached = true;
            }
        }
        if (option < 0) {
            error = "unknown option " + QuotedText(name);
            return false;
        }
        const KnownOption& known = options[option];
        CommandItem item{option, {}};
        if (attached) {
            item.value = arg.substr(2);
        } else if (equals != std::string::npos) {
            if (known.value == nullptr) {
                error = std::string(known.name) + " takes no value";
                return false;
            }
            item.value = arg.substr(equals + 1);
        } else if (known.value != nullptr) {
            if (i + 1 >= args.size()) {
                error = std::string(known.name) + " needs " + known.value;
                return false;
            }
            item.value = args[++i];
        }
        items.push_back(std::move(item));
    }
    return true;
}

bool ParseWholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t number = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    if (number < least || number > most) return false;
    value = number;
    return true;
}

std::string UsageErrorLine(std::string_view program, std::string_view error) {
    return std::string(program) + ": " + std::string(error) + "; see " + std::string(program) + " --help\n";
}

bool StandardInputReadOnce(const std::string& signatures, const std::vector<std::string>& lists,
                           std::string& error) {
    std::size_t readers = signatures == "-" ? 1u : 0u;
    for (const std::string& list : lists) readers += list == "-" ? 1u : 0u;
    if (readers <= 1) return true;
    error = signatures == "-" ? "--signatures - and --from-list - would both read standard input"
                              : "--from-list - is given twice: standard input is read once";
    return false;
}

}  // namespace vexa
