/*
 * Keeps the program's language in one process-wide atomic and turns Chinese texts into English
 * from a table compiled into the file. ChooseLanguage weighs option, environment, setting and
 * locale in that order. SetLanguage stores a language, and Localize and Filled read it on every
 * call. English lookup goes through one lazily built EnglishIndex: first an exact match of the
 * whole text, else a left-to-right scan that replaces the longest known table text at each
 * position. Chinese output, and any text without a Chinese character, is returned unchanged
 * without touching the table.
 */
#include "text/language.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace korvan::text {
namespace {

struct TextPair {
    std::string_view chinese;
    std::string_view english;
};

// Generated at configure time from translations/korvan_en.ts; the empty pair at the end only
// closes the list.
constexpr TextPair kEnglish[] = {
#include "english_table.inc"
    {"", ""},
};

// Relaxed loads and stores: a thread sees some stored language, with no ordering against other
// memory.
std::atomic<Language> g_language{Language::Chinese};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray continuation byte).
std::size_t CharLength(unsigned char lead) {
    // Any byte from 0xF0 up counts as a 4-byte lead. A continuation byte found out of place
    // (0x80..0xBF) counts as 1, so every scan still moves on.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The table, looked up whole and by the first character of its texts (longest text first), so
// that a text put together from parts finds the longest part at each place.
class EnglishIndex {
public:
    // A Chinese text listed twice keeps its first English form, since emplace leaves an existing
    // key alone; skipping the empty pair keeps firstChar off empty text.
    EnglishIndex() {
        for (const TextPair& pair : kEnglish) {
            if (pair.chinese.empty()) continue;
            whole_.emplace(pair.chinese, pair.english);
            byFirstChar_[firstChar(pair.chinese)].push_back(&pair);
        }
        // Stable sort: texts of equal length keep their table order, so of two equal candidates
        // the earlier row wins.
        for (auto& [first, pairs] : byFirstChar_)
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const TextPair* a, const TextPair* b) { return a->chinese.size() > b->chinese.size(); });
    }

    std::optional<std::string_view> whole(std::string_view text) const {
        const auto found = whole_.find(text);
        if (found == whole_.end()) return std::nullopt;
        return found->second;
    }

    // Greedy left to right: if the table has both 总线 and 总线统计, the text 总线统计 gets the longer one's
    // English; a character that no table text begins with is copied whole.
    std::string byParts(std::string_view text) const {
        std::string out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::string_view rest = text.substr(at);
            const TextPair* part = longestPartAtStartOf(rest);
            if (part != nullptr) {
                out += part->english;
                at += part->chinese.size();
            } else {
                // min keeps a lead byte whose sequence is cut short at the end of the text from
                // reading past it.
                const std::size_t n = std::min(CharLength(static_cast<unsigned char>(rest.front())), rest.size());
                out += rest.substr(0, n);
                at += n;
            }
        }
        return out;
    }

private:
    static std::string_view firstChar(std::string_view text) {
        return text.substr(0, std::min(CharLength(static_cast<unsigned char>(text.front())), text.size()));
    }

    const TextPair* longestPartAtStartOf(std::string_view rest) const {
        const auto group = byFirstChar_.find(firstChar(rest));
        if (group == byFirstChar_.end()) return nullptr;
        for (const TextPair* pair : group->second)
            if (rest.starts_with(pair->chinese)) return pair;
        return nullptr;
    }

    std::unordered_map<std::string_view, std::string_view> whole_;
    std::unordered_map<std::string_view, std::vector<const TextPair*>> byFirstChar_;
};

// Built once, on first use, from the whole table; a function-local static is initialised only
// once, even across threads.
const EnglishIndex& Index() {
    static const EnglishIndex index;
    return index;
}

// An unset variable and one set to the empty string both give "", which the callers read as not
// said.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

Language CurrentLanguage() { return g_language.load(std::memory_order_relaxed); }
void SetLanguage(Language language) { g_language.store(language, std::memory_order_relaxed); }

const char* LanguageCode(Language language) { return language == Language::English ? "en" : "zh"; }

std::optional<Language> ParseLanguage(std::string_view name) {
    if (SameWord(name, "zh")) return Language::Chinese;
    if (SameWord(name, "en")) return Language::English;
    return std::nullopt;
}

std::optional<Language> LanguageOfLocale(std::string_view locale) {
    // "C.UTF-8" counts as C. Otherwise the first two letters decide: "zh_TW" gives Chinese, while
    // "fr_FR" and a one-letter name give English.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return std::nullopt;
    if (locale.size() >= 2 && SameWord(locale.substr(0, 2), "zh")) return Language::Chinese;
    return Language::English;
}

// The first source that parses wins. Only the first unparsable value is reported, and it stays
// reported even when a later source decides: option "de" with environment "en" gives English plus
// a problem naming "de". With nothing usable the locale decides, else Chinese.
LanguageChoice ChooseLanguage(const LanguageSources& sources) {
    LanguageChoice choice;
    for (const std::string* said : {&sources.option, &sources.environment, &sources.setting}) {
        if (said->empty()) continue;
        if (const auto language = ParseLanguage(*said)) {
            choice.language = *language;
            return choice;
        }
        if (choice.problem.empty()) choice.problem = "language \"" + *said + "\" is neither zh nor en";
    }
    choice.language = LanguageOfLocale(sources.locale).value_or(Language::Chinese);
    return choice;
}

std::string SystemLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Environment(name);
        if (!value.empty()) return value;
    }
    return {};
}

LanguageSources ProcessLanguageSources(std::string option, std::string setting) {
    return {std::move(option), Environment("KORVAN_LANG"), std::move(setting), SystemLocaleName()};
}

// The pattern is translated before filling, so %N may sit anywhere in the English form. One digit
// is read: with values {"5", "10"}, %2 gives 10, %10 gives 5 then 0, and %0 or %3 stays as
// written.
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
    const std::string localized = Localize(pattern);
    std::string out;
    for (std::size_t i = 0; i < localized.size(); ++i) {
        const char next = i + 1 < localized.size() ? localized[i + 1] : '\0';
        const std::size_t n = static_cast<std::size_t>(next - '1');
        if (localized[i] == '%' && next >= '1' && next <= '9' && n < values.size()) {
            out += values.begin()[n];
            ++i;
        } else {
            out += localized[i];
        }
    }
    return out;
}

std::vector<std::string_view> TranslatedTexts() {
    std::vector<std::string_view> texts;
    for (const TextPair& pair : kEnglish)
        if (!pair.chinese.empty()) texts.push_back(pair.chinese);
    return texts;
}

std::optional<std::string_view> EnglishOf(std::string_view text) { return Index().whole(text); }

// Only the lead byte is tested for the ideograph range. A one-byte text never counts, since each
// test reads a pair of bytes.
bool HasChinese(std::string_view text) {
    // CJK punctuation (U+3000..U+303F), ideographs (U+4000..U+9FFF) and full-width forms
    // (U+FF00..U+FFEF): three bytes each, told apart by the first two.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xE3 && second == 0x80) return true;
        if (lead >= 0xE4 && lead <= 0xE9) return true;
        if (lead == 0xEF && second >= 0xBC && second <= 0xBF) return true;
    }
    return false;
}

std::string Localize(std::string_view text) { return LocalizeIn(CurrentLanguage(), text); }

std::string LocalizeIn(Language language, std::string_view text) {
    // A text with no Chinese character skips the table, even in English.
    if (language == Language::Chinese || !HasChinese(text)) return std::string(text);
    if (const auto english = Index().whole(text)) return std::string(*english);
    return Index().byParts(text);
}

}  // namespace korvan::text
