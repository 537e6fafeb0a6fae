/*
 * Gives columns names that differ without regard to ASCII case. Every name goes into one set of
 * taken upper-cased names. The first round keeps usable names as they are, and the second gives
 * each remaining column a numbered or index-made name.
 */
#include "OutputWriter.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace bw {
namespace {

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// 7 gives "C07" and 123 gives "C123"; only one-character texts are padded, so -5 gives "C-5".
std::string IndexName(int index) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    std::string name = "C";
    if (end - digits < 2) name += '0';
    name.append(digits, static_cast<std::size_t>(end - digits));
    return name;
}

}  // namespace

std::vector<std::string> UniqueColumnNames(const std::vector<ColumnNameWish>& wishes,
                                           std::string_view reserved, std::size_t maxLength) {
    // reserved is taken from the start, so no column gets it in any case.
    std::unordered_set<std::string> taken{UpperAscii(reserved)};
    std::vector<std::string> names(wishes.size());
    std::vector<bool> named(wishes.size(), false);
    // A maxLength of 0 means no limit; room can be less than maxLength to leave space for a
    // suffix, and the cut is in bytes.
    auto fit = [maxLength](std::string name, std::size_t room) {
        if (maxLength > 0 && name.size() > room) name.resize(room);
        return name;
    };
    // Every name that can stay is claimed first, the surer kinds before the others, so that a
    // made-up name never takes a real one that comes later.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        if (wishes[i].usable) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return wishes[a].rank < wishes[b].rank; });
    for (const std::size_t i : order) {
        const std::string name = fit(wishes[i].name, maxLength);
        // Of names equal but for case, the first in rank order wins; the others wait for the
        // second round.
        if (taken.insert(UpperAscii(name)).second) {
            names[i] = name;
            named[i] = true;
        }
    }
    // The rest in the same order, then the names made from indexes.
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        // order now holds the usable columns by rank, followed by the unusable ones in their given
        // order.
        if (!wishes[i].usable) order.push_back(i);
    }
    for (const std::size_t i : order) {
        if (named[i]) continue;
        const std::string base = wishes[i].usable ? wishes[i].name : IndexName(wishes[i].index);
        std::string name = fit(base, maxLength);
        // With "DEPT" taken and maxLength 4, the suffix "_2" leaves room for 2 bytes, which gives
        // "DE_2"; a suffix as long as maxLength leaves no room for the base.
        for (int n = 2; !taken.insert(UpperAscii(name)).second; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = fit(base, maxLength > suffix.size() ? maxLength - suffix.size() : 0) + suffix;
        }
        names[i] = name;
    }
    return names;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace bw
