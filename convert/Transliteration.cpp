#include "Transliteration.h"

#include <iconv.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>

#include "Error.h"

namespace bw {
namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the GB18030 sequence that starts at `at` by its byte pattern: 1 for ASCII, 2 or
// 4 for a lead byte with fitting trail bytes; 0 when no sequence starts there.
std::size_t SequenceLength(std::string_view raw, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(raw[at + k]); };
    if (byte(0) < 0x80) return 1;
    if (!InRange(byte(0), 0x81, 0xFE) || at + 1 >= raw.size()) return 0;
    if (InRange(byte(1), 0x40, 0x7E) || InRange(byte(1), 0x80, 0xFE)) return 2;
    if (InRange(byte(1), 0x30, 0x39) && at + 3 < raw.size() && InRange(byte(2), 0x81, 0xFE) &&
        InRange(byte(3), 0x30, 0x39)) {
        return 4;
    }
    return 0;
}

// A GB18030 decoder of single characters; it starts afresh for each one.
class Decoder {
  public:
    Decoder() : cd_(iconv_open("UTF-8", "GB18030")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw Error("text: the system has no GB18030 decoder (iconv)");
        }
    }
    ~Decoder() { iconv_close(cd_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The character of `sequence` in UTF-8; empty when it does not decode.
    std::string Decode(std::string_view sequence) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(sequence.data());
        std::size_t inLeft = sequence.size();
        char buf[16];
        char* out = buf;
        std::size_t outLeft = sizeof buf;
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0) {
            return {};
        }
        return std::string(buf, static_cast<std::size_t>(out - buf));
    }

  private:
    iconv_t cd_;
};

// Building the transliterator loads its rules, which takes a noticeable part of a second, so
// one is built per process and shared under a lock.
class SharedTransliterator {
  public:
    std::string Apply(std::string_view utf8) {
        const std::lock_guard lock(mutex_);
        Build();
        if (!transliterator_) return std::string(utf8);
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
        transliterator_->transliterate(text);
        std::string out;
        text.toUTF8String(out);
        return out;
    }

    void Prepare() {
        const std::lock_guard lock(mutex_);
        Build();
    }

  private:
    void Build() {
        if (built_) return;
        built_ = true;
        UErrorCode status = U_ZERO_ERROR;
        transliterator_.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) transliterator_.reset();
    }

    std::mutex mutex_;
    bool built_ = false;
    std::unique_ptr<icu::Transliterator> transliterator_;
};

SharedTransliterator& Shared() {
    static SharedTransliterator shared;
    return shared;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The ASCII characters after which the transliterator puts a space before a letter: clause
// ends and closing brackets.
bool SpacedBeforeLetter(char c) {
    switch (c) {
        case '.':
        case ',':
        case ':':
        case ';':
        case '?':
        case '!':
        case ')':
        case ']':
        case '}':
            return true;
        default:
            return false;
    }
}

bool IsOpeningBracket(char c) {
    return c == '(' || c == '[' || c == '{';
}

}  // namespace

bool TextPiece::Printable() const {
    if (utf8.empty()) return false;
    const auto c = static_cast<unsigned char>(utf8[0]);
    return utf8.size() > 1 || (c >= 0x20 && c != 0x7F);
}

std::vector<TextPiece> SplitGb18030(std::string_view raw) {
    std::vector<TextPiece> pieces;
    // Opening a converter loads the code page's tables: once per thread, not once per name.
    thread_local Decoder decoder;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t length = SequenceLength(raw, at);
        if (length == 1) {
            pieces.push_back({raw.substr(at, 1), std::string(1, raw[at])});
            ++at;
            continue;
        }
        std::string utf8 = length > 0 ? decoder.Decode(raw.substr(at, length)) : std::string();
        if (utf8.empty()) {
            // The lead byte alone is lost; what follows may still start a character.
            pieces.push_back({raw.substr(at, 1), {}});
            ++at;
            continue;
        }
        pieces.push_back({raw.substr(at, length), std::move(utf8)});
        at += length;
    }
    return pieces;
}

std::string EscapeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::optional<std::string> SpacedAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    char before = '\0';
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        if ((SpacedBeforeLetter(before) && IsLetter(c)) ||
            (IsLetter(before) && IsOpeningBracket(c))) {
            out += ' ';
        }
        out += c;
        before = c;
    }
    return out;
}

std::string LatinAscii(std::string_view utf8) {
    // Building the transliterator costs more than a whole small conversion, and most names and
    // titles are ASCII.
    if (std::optional<std::string> ascii = SpacedAscii(utf8)) return *std::move(ascii);
    return Shared().Apply(utf8);
}

void PrepareLatinAscii() {
    Shared().Prepare();
}

}  // namespace bw
