#pragma once
// The language the programs speak: Chinese, the controllers' own, unless something says English.
// Every text of the program is written in Chinese; its English form comes from the one table of
// both languages (translations/korvan_en.ts), which the windows read through Qt's translator and
// everything else through Localize.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::text {

enum class Language { Chinese, English };

Language CurrentLanguage();
void SetLanguage(Language language);

// "zh" or "en".
const char* LanguageCode(Language language);
// "zh" or "en" (any case); nothing for any other name.
std::optional<Language> ParseLanguage(std::string_view name);
// What a locale name such as "zh_CN.UTF-8" or "en_US" says: Chinese for "zh...", nothing for an
// empty name, "C" and "POSIX" (they say nothing about the reader), English for any other.
std::optional<Language> LanguageOfLocale(std::string_view locale);

// Where the language may be said, strongest first. Empty: not said there.
struct LanguageSources {
    std::string option;       // --lang
    std::string environment;  // KORVAN_LANG
    std::string setting;      // "language" in the settings file (the program's menu writes it)
    std::string locale;       // the system's: LC_ALL, else LC_MESSAGES, else LANG
};
struct LanguageChoice {
    Language language = Language::Chinese;
    std::string problem;  // a value that is neither "zh" nor "en", which was passed over
};
LanguageChoice ChooseLanguage(const LanguageSources& sources);

// The system's locale name for messages, as LanguageSources::locale wants it.
std::string SystemLocaleName();
// The sources of this process: KORVAN_LANG and the system's locale, with `option` and `setting`.
LanguageSources ProcessLanguageSources(std::string option, std::string setting);

// `text` in the current language. In Chinese it is `text` itself. In English a text of the table
// is its English form; a text the program put together from several (a prefix, a number, a unit)
// gets each known part replaced, longest first; anything else stays as it is.
std::string Localize(std::string_view text);
// `text` in `language`, whichever is in use.
std::string LocalizeIn(Language language, std::string_view text);
// Every Chinese text of the table.
std::vector<std::string_view> TranslatedTexts();
// The English form of exactly `text`, if the table has one.
std::optional<std::string_view> EnglishOf(std::string_view text);

// `pattern` in the current language with %1, %2 ... replaced by `values` in order: a message whose
// numbers stand in different places in the two languages ("已写入第 1..%1 项, 共 %2 项").
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values);

// True when `text` holds a Chinese character (or full-width punctuation).
bool HasChinese(std::string_view text);

}  // namespace korvan::text
