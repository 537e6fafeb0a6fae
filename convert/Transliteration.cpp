#include "Transliteration.h"

#include <iconv.h>
#include <unicode/normalizer2.h>
#include <unicode/parsepos.h>
#include <unicode/rep.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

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

using Bundle = std::unique_ptr<UResourceBundle, void (*)(UResourceBundle*)>;

// The rules of transliterator `id` as ICU's data holds them, following its aliases.
std::optional<icu::UnicodeString> TranslitRules(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    const Bundle root(ures_openDirect(U_ICUDATA_NAME "-translit", "root", &status), ures_close);
    const Bundle ids(ures_getByKey(root.get(), "RuleBasedTransliteratorIDs", nullptr, &status),
                     ures_close);
    std::string name = id;
    for (int hops = 0; hops < 4 && U_SUCCESS(status); ++hops) {
        const Bundle entry(ures_getByKey(ids.get(), name.c_str(), nullptr, &status), ures_close);
        UErrorCode aliasStatus = U_ZERO_ERROR;
        std::int32_t length = 0;
        const UChar* alias = ures_getStringByKey(entry.get(), "alias", &length, &aliasStatus);
        if (U_SUCCESS(aliasStatus)) {
            name.clear();
            icu::UnicodeString(alias, length).toUTF8String(name);
            continue;
        }
        // The transliterators that ICU lists for use only inside others (Han-Spacedhan) keep
        // their rules under "internal", in the same layout.
        UErrorCode fileStatus = U_ZERO_ERROR;
        Bundle file(ures_getByKey(entry.get(), "file", nullptr, &fileStatus), ures_close);
        if (U_FAILURE(fileStatus)) {
            file.reset(ures_getByKey(entry.get(), "internal", nullptr, &status));
        }
        const UChar* direction = ures_getStringByKey(file.get(), "direction", &length, &status);
        if (U_FAILURE(status) || icu::UnicodeString(direction, length) != u"FORWARD") break;
        const UChar* rules = ures_getStringByKey(file.get(), "resource", &length, &status);
        if (U_FAILURE(status)) break;
        return icu::UnicodeString(rules, length);
    }
    return std::nullopt;
}

// ICU's "Han-Latin" is some 1,500 rules, nearly all of the form "[characters]→syllable" over
// some 40,000 characters; building it takes about a billion instructions and 7 MiB. Only the
// rules whose characters occur in a text can apply to it, so a transliterator built from those
// alone writes the same for that text, and builds in a millisecond. HanLatinCut holds ICU's own
// rules, split, and cuts them down for a set of characters; it refuses rules of any other shape
// (another ICU version may bring some), and the full transliterator serves then.
class HanLatinCut {
  public:
    // Loads and splits ICU's rules; false when they cannot be read or have a shape not known
    // here.
    bool Load() {
        std::optional<icu::UnicodeString> rules = TranslitRules("Han-Latin");
        if (!rules) return false;
        for (std::int32_t start = 0; start <= rules->length();) {
            std::int32_t end = rules->indexOf(u';', start);
            if (end < 0) end = rules->length();
            icu::UnicodeString rule = rules->tempSubStringBetween(start, end);
            if (!Add(rule.trim())) return false;
            start = end + 1;
        }
        return !rules_.empty();
    }

    // The rules for texts made of `wanted` characters alone, once Han-Spacedhan has run on
    // them. A character in the sets of two rules takes the first one's syllable, as the full
    // rules do; it is kept in the first set only, since ICU refuses a rule that an earlier one
    // hides entirely.
    icu::UnicodeString RulesFor(const std::set<UChar32>& wanted) const {
        icu::UnicodeString out;
        std::set<UChar32> taken;
        for (const Rule& r : rules_) {
            if (r.kind == Kind::Context) {
                if (wanted.count(r.characters[0]) != 0 && wanted.count(r.characters[1]) != 0) {
                    out.append(r.text).append(u';');
                }
            } else {
                icu::UnicodeString set;
                for (const UChar32 c : r.characters) {
                    if (wanted.count(c) != 0 && taken.insert(c).second) set.append(c);
                }
                if (!set.isEmpty())
                    out.append(u'[').append(set).append(u"]\u2192").append(r.text).append(u';');
            }
        }
        return out;
    }

  private:
    enum class Kind { Set, Context };
    struct Rule {
        Kind kind;
        icu::UnicodeString text;  // the whole rule; for a set rule, what it writes
        std::vector<UChar32> characters;
    };

    // A character that may stand in a set or a context as it is: no syntax of the rules.
    static bool Plain(UChar32 c) { return c > 0x7F && !u_isspace(c); }

    bool Add(const icu::UnicodeString& rule) {
        if (rule.isEmpty()) return true;
        // The first pass spaces and normalizes the text (compatibility ideographs become the
        // ones the sets hold): it is run on its own, before the cut, whose sets are chosen by
        // the characters it leaves.
        if (rule == u"::Han-Spacedhan()") {
            if (!rules_.empty() || spacedFirst_) return false;
            spacedFirst_ = true;
            return true;
        }
        if (!spacedFirst_) return false;
        const std::int32_t arrow = rule.indexOf(static_cast<UChar>(0x2192));
        if (arrow < 0) return false;
        const icu::UnicodeString target(rule, arrow + 1);
        for (std::int32_t i = 0; i < target.length(); ++i) {
            const UChar c = target.charAt(i);
            // Syllables: letters with or without tone marks, nothing of the rules' syntax.
            if (c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
        }
        // "[characters]→syllable"
        if (rule.charAt(0) == u'[' && arrow >= 2 && rule.charAt(arrow - 1) == u']') {
            Rule r{Kind::Set, target, {}};
            for (std::int32_t i = 1; i < arrow - 1; i = rule.moveIndex32(i, 1)) {
                const UChar32 c = rule.char32At(i);
                if (c == u'-' && !r.characters.empty() && i + 1 < arrow - 1) {
                    // A range: the characters after the one before it, up to the next one.
                    i = rule.moveIndex32(i, 1);
                    const UChar32 last = rule.char32At(i);
                    if (!Plain(last) || last <= r.characters.back()) return false;
                    for (UChar32 k = r.characters.back() + 1; k <= last; ++k) {
                        r.characters.push_back(k);
                    }
                    continue;
                }
                if (!Plain(c)) return false;
                r.characters.push_back(c);
            }
            if (r.characters.empty()) return false;
            rules_.push_back(std::move(r));
            return true;
        }
        // "X } \u0020? Y →syllable": X before an optional space and Y.
        const UChar32 x = rule.char32At(0);
        const std::int32_t afterX = rule.moveIndex32(0, 1);
        const icu::UnicodeString middle(u" } \\u0020? ");
        if (Plain(x) && rule.compare(afterX, middle.length(), middle) == 0) {
            const std::int32_t atY = afterX + middle.length();
            const UChar32 y = rule.char32At(atY);
            const std::int32_t afterY = rule.moveIndex32(atY, 1);
            if (Plain(y) && afterY + 1 == arrow && rule.charAt(afterY) == u' ') {
                rules_.push_back({Kind::Context, rule, {x, y}});
                return true;
            }
        }
        return false;
    }

    bool spacedFirst_ = false;
    std::vector<Rule> rules_;
};

// A transliterator's rules as ICU's data holds them, statement by statement: a "::" statement
// names a step (ICU builds it from its registry of transliterators, which costs more than a
// small conversion), the other statements are rules proper.
struct Section {
    bool step;                // a "::" statement, or else a run of rules proper
    icu::UnicodeString text;  // what follows "::", trimmed; or the rules, semicolons included
};

// `rules` cut into sections; nullopt when its syntax is beyond what is read here (a comment, an
// unclosed quote or bracket). A semicolon ends a statement unless it is quoted, escaped or
// inside a set's brackets, so only a "::" at a statement's start is taken for a step.
std::optional<std::vector<Section>> Sections(const icu::UnicodeString& rules) {
    std::vector<Section> sections;
    std::int32_t begin = 0;
    std::int32_t depth = 0;
    bool quoted = false;
    for (std::int32_t i = 0; i <= rules.length(); ++i) {
        if (i < rules.length()) {
            const UChar c = rules.charAt(i);
            if (quoted || c == u'\'') {
                // Within quotes a backslash is a character like any other.
                if (c == u'\'') quoted = !quoted;
                continue;
            }
            if (c == u'\\') {
                if (++i == rules.length()) return std::nullopt;
                continue;
            }
            if (c == u'#') return std::nullopt;
            if (c == u'[') ++depth;
            if (c == u']' && --depth < 0) return std::nullopt;
            if (c != u';' || depth > 0) continue;
        } else if (quoted || depth > 0) {
            return std::nullopt;
        }
        icu::UnicodeString statement = rules.tempSubStringBetween(begin, i);
        statement.trim();
        if (statement.startsWith(u"::")) {
            sections.push_back({true, icu::UnicodeString(statement, 2).trim()});
        } else if (!statement.isEmpty()) {
            if (sections.empty() || sections.back().step) sections.push_back({false, {}});
            sections.back().text.append(rules, begin, std::min(i + 1, rules.length()) - begin);
        }
        begin = i + 1;
    }
    return sections;
}

// A step's filter, if it has one, and the name of its transliterator.
struct Step {
    std::unique_ptr<icu::UnicodeSet> filter;
    icu::UnicodeString name;
};

// `section` as a step named `name` (in any case, with or without "()"), with a filter or
// without as `filtered` says; nullopt for any other section.
std::optional<Step> StepNamed(const Section& section, const char16_t* name, bool filtered) {
    if (!section.step) return std::nullopt;
    Step step;
    icu::ParsePosition after(0);
    if (icu::UnicodeSet::resemblesPattern(section.text, 0)) {
        UErrorCode status = U_ZERO_ERROR;
        // Spaces in the set are ignored, as ICU reads a step's filter.
        step.filter = std::make_unique<icu::UnicodeSet>(section.text, after, USET_IGNORE_SPACE,
                                                        nullptr, status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    step.name = icu::UnicodeString(section.text, after.getIndex()).trim();
    if (step.name.endsWith(u"()")) {
        step.name.truncate(step.name.length() - 2);
        step.name.trim();
    }
    if ((step.filter != nullptr) != filtered ||
        step.name.caseCompare(icu::UnicodeString(name), U_FOLD_CASE_DEFAULT) != 0) {
        return std::nullopt;
    }
    return step;
}

// A normalization form as a step among transliterators, for ICU's "::NFD" and the like.
class NormalizingStep final : public icu::Transliterator {
  public:
    NormalizingStep(const icu::Normalizer2& form, icu::UnicodeFilter* scope)
        : Transliterator(u"Normalizing", scope), form_(form) {}
    NormalizingStep* clone() const override { return new NormalizingStep(*this); }
    UClassID getDynamicClassID() const override {
        static char id;
        return &id;
    }

  protected:
    // The range normalized at once: the form of a text is that of its pieces between
    // normalization boundaries, and texts are transliterated whole here, never as they come.
    void handleTransliterate(icu::Replaceable& text, UTransPosition& at,
                             UBool /*incremental*/) const override {
        if (at.start >= at.limit) return;
        icu::UnicodeString range;
        text.extractBetween(at.start, at.limit, range);
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString normal = form_.normalize(range, status);
        if (U_SUCCESS(status) && normal != range) {
            text.handleReplaceBetween(at.start, at.limit, normal);
            at.limit += normal.length() - range.length();
            at.contextLimit += normal.length() - range.length();
        }
        at.start = at.limit;
    }

  private:
    const icu::Normalizer2& form_;
};

// Transliterators run one after another over the same range, each on what the one before
// wrote, as ICU runs the steps and rules of one transliterator's text; a filter on the whole
// makes each run of the characters it holds a range of its own.
class Steps final : public icu::Transliterator {
  public:
    Steps(std::vector<std::unique_ptr<icu::Transliterator>> steps, icu::UnicodeFilter* scope)
        : Transliterator(u"Steps", scope), steps_(std::move(steps)) {}
    Steps(const Steps& other) : Transliterator(other) {
        for (const auto& step : other.steps_) steps_.emplace_back(step->clone());
    }
    Steps& operator=(const Steps&) = delete;
    Steps* clone() const override { return new Steps(*this); }
    UClassID getDynamicClassID() const override {
        static char id;
        return &id;
    }

  protected:
    void handleTransliterate(icu::Replaceable& text, UTransPosition& at,
                             UBool incremental) const override {
        const std::int32_t start = at.start;
        std::int32_t limit = at.limit;
        for (const auto& step : steps_) {
            at.start = start;
            if (at.start == at.limit) break;
            const std::int32_t before = at.limit;
            step->filteredTransliterate(text, at, incremental);
            if (!incremental) at.start = at.limit;
            limit += at.limit - before;
            // Run piece by piece, a step may only have what the ones before it have finished.
            if (incremental) at.limit = at.start;
        }
        at.limit = limit;
    }

  private:
    std::vector<std::unique_ptr<icu::Transliterator>> steps_;
};

// A transliterator of rules proper (no "::" step); null when ICU refuses them.
std::unique_ptr<icu::Transliterator> FromRules(const icu::UnicodeString& rules) {
    UParseError error;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createFromRules("Rules", rules, UTRANS_FORWARD, error, status));
    if (U_FAILURE(status)) made.reset();
    return made;
}

// Han-Latin's first pass (Han-Spacedhan) and Latin-ASCII, built from their rules as ICU's data
// holds them but without its registry: their "::" steps are built here and their rules proper
// given to ICU alone. Null when the rules have a shape not known here (another ICU version).
struct OwnSteps {
    std::unique_ptr<icu::Transliterator> spacedhan;
    std::unique_ptr<icu::Transliterator> latinAscii;
};

std::optional<OwnSteps> BuildOwnSteps() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    auto sectionsOf = [](const char* id) -> std::optional<std::vector<Section>> {
        std::optional<icu::UnicodeString> rules = TranslitRules(id);
        if (!rules) return std::nullopt;
        return Sections(*rules);
    };

    // "::[ideographs…] NFKC; ::Fullwidth-Halfwidth; rules", the second step being rules alone.
    const std::optional<std::vector<Section>> spacedhan = sectionsOf("Han-Spacedhan");
    const std::optional<std::vector<Section>> halfwidth = sectionsOf("Fullwidth-Halfwidth");
    if (!spacedhan || spacedhan->size() != 3 || !halfwidth || halfwidth->size() != 1 ||
        (*halfwidth)[0].step || (*spacedhan)[2].step) {
        return std::nullopt;
    }
    std::optional<Step> compatible = StepNamed((*spacedhan)[0], u"NFKC", true);
    if (!compatible || !StepNamed((*spacedhan)[1], u"Fullwidth-Halfwidth", false)) {
        return std::nullopt;
    }
    // ICU reads "::" steps in a row as one list, and a filter at the list's head as a filter
    // on the whole list too: Fullwidth-Halfwidth sees only the runs of ideographs here.
    std::vector<std::unique_ptr<icu::Transliterator>> pair;
    pair.push_back(std::make_unique<NormalizingStep>(*nfkc, compatible->filter->clone()));
    pair.push_back(FromRules((*halfwidth)[0].text));
    if (!pair.back()) return std::nullopt;
    std::vector<std::unique_ptr<icu::Transliterator>> first;
    first.push_back(std::make_unique<Steps>(std::move(pair), compatible->filter.release()));
    first.push_back(FromRules((*spacedhan)[2].text));

    // "::[Latin, common and inherited characters]; ::NFD; rules; ::NFC; rules".
    const std::optional<std::vector<Section>> latin = sectionsOf("Latin-ASCII");
    if (!latin || latin->size() != 5 || (*latin)[2].step || (*latin)[4].step) return std::nullopt;
    std::optional<Step> scope = StepNamed((*latin)[0], u"", true);
    if (!scope || !StepNamed((*latin)[1], u"NFD", false) ||
        !StepNamed((*latin)[3], u"NFC", false)) {
        return std::nullopt;
    }
    std::vector<std::unique_ptr<icu::Transliterator>> last;
    last.push_back(std::make_unique<NormalizingStep>(*nfd, nullptr));
    last.push_back(FromRules((*latin)[2].text));
    last.push_back(std::make_unique<NormalizingStep>(*nfc, nullptr));
    last.push_back(FromRules((*latin)[4].text));

    for (const auto& step : first) {
        if (!step) return std::nullopt;
    }
    for (const auto& step : last) {
        if (!step) return std::nullopt;
    }
    return OwnSteps{std::make_unique<Steps>(std::move(first), nullptr),
                    std::make_unique<Steps>(std::move(last), scope->filter.release())};
}

// The transliterator is built once per process and shared under a lock: ICU's full
// "Han-Latin; Latin-ASCII" when its rules cannot be cut or built here, else Han-Spacedhan
// (Han-Latin's first pass), a cut of Han-Latin's rules for every character met so far (built
// again when a text brings new characters) and Latin-ASCII, one after the other, none of them
// from ICU's registry of transliterators.
class SharedTransliterator {
  public:
    std::string Apply(std::string_view utf8) {
        const std::lock_guard lock(mutex_);
        Build();
        icu::UnicodeString text = FromUtf8(utf8);
        if (cutLoaded_) {
            icu::UnicodeString spaced = text;
            spacedhan_->transliterate(spaced);
            bool fresh = false;
            for (std::int32_t i = 0; i < spaced.length(); i = spaced.moveIndex32(i, 1)) {
                fresh = met_.insert(spaced.char32At(i)).second || fresh;
            }
            if (fresh || !hanLatin_) hanLatin_ = Cut(met_);
            if (hanLatin_) return Finish(*hanLatin_, spaced);
            // A cut ICU refuses: the whole transliterator from here on, on the text as given.
            cutLoaded_ = false;
            BuildFull();
        }
        if (!full_) return std::string(utf8);
        full_->transliterate(text);
        return ToUtf8(text);
    }

    void Prepare() {
        const std::lock_guard lock(mutex_);
        Build();
    }

    bool FullBuilt() {
        const std::lock_guard lock(mutex_);
        return full_ != nullptr;
    }

    std::optional<std::vector<std::string>> ApplyFreshCut(const std::vector<std::string>& texts) {
        const std::lock_guard lock(mutex_);
        Build();
        if (!cutLoaded_) return std::nullopt;
        std::vector<icu::UnicodeString> spaced;
        spaced.reserve(texts.size());
        std::set<UChar32> characters;
        for (const std::string& utf8 : texts) {
            icu::UnicodeString& text = spaced.emplace_back(FromUtf8(utf8));
            spacedhan_->transliterate(text);
            for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
                characters.insert(text.char32At(i));
            }
        }
        const std::unique_ptr<icu::Transliterator> hanLatin = Cut(characters);
        if (!hanLatin) return std::nullopt;
        std::vector<std::string> out;
        out.reserve(texts.size());
        for (icu::UnicodeString& text : spaced) out.push_back(Finish(*hanLatin, text));
        return out;
    }

  private:
    static icu::UnicodeString FromUtf8(std::string_view utf8) {
        return icu::UnicodeString::fromUTF8(
            icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    }

    static std::string ToUtf8(const icu::UnicodeString& text) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }

    void Build() {
        if (built_) return;
        built_ = true;
        std::optional<OwnSteps> steps = BuildOwnSteps();
        cutLoaded_ = steps && cut_.Load();
        if (cutLoaded_) {
            spacedhan_ = std::move(steps->spacedhan);
            latinAscii_ = std::move(steps->latinAscii);
        } else {
            BuildFull();
        }
    }

    // Han-Latin's rules for `characters`; null when ICU refuses them.
    std::unique_ptr<icu::Transliterator> Cut(const std::set<UChar32>& characters) const {
        UParseError error;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> cut(icu::Transliterator::createFromRules(
            "Han-Latin-cut", cut_.RulesFor(characters), UTRANS_FORWARD, error, status));
        if (U_FAILURE(status)) cut.reset();
        return cut;
    }

    // The rest of the way for a text through Han-Spacedhan already: the cut, then Latin-ASCII.
    std::string Finish(icu::Transliterator& hanLatin, icu::UnicodeString& spaced) const {
        hanLatin.transliterate(spaced);
        latinAscii_->transliterate(spaced);
        return ToUtf8(spaced);
    }

    void BuildFull() {
        if (full_) return;
        UErrorCode status = U_ZERO_ERROR;
        full_.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) full_.reset();
    }

    std::mutex mutex_;
    bool built_ = false;
    bool cutLoaded_ = false;
    HanLatinCut cut_;
    std::set<UChar32> met_;
    std::unique_ptr<icu::Transliterator> spacedhan_;
    std::unique_ptr<icu::Transliterator> hanLatin_;
    std::unique_ptr<icu::Transliterator> latinAscii_;
    std::unique_ptr<icu::Transliterator> full_;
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

std::optional<std::string> detail::LatinAsciiByCutRules(std::string_view utf8) {
    std::optional<std::vector<std::string>> latin = Shared().ApplyFreshCut({std::string(utf8)});
    if (!latin) return std::nullopt;
    return std::move(latin->front());
}

std::optional<std::vector<std::string>> detail::LatinAsciiByCutRules(
    const std::vector<std::string>& texts) {
    return Shared().ApplyFreshCut(texts);
}

bool detail::WholeTransliteratorBuilt() {
    return Shared().FullBuilt();
}

}  // namespace bw
