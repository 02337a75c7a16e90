/*
 * Parses and chooses the language of the texts, and provides LocalizedLines. LocalizedLines is a
 * stream buffer that gathers characters up to each newline and writes every whole line to target_
 * through text::Localize.
 */
#include "cmdline/language.hpp"

#include "cmdline/options.hpp"

namespace korvan::cmdline {

CLI::Option* AddLanguageOption(CLI::App& app, std::string& target) {
    // Accepted text is turned into the language's code; anything ParseLanguage rejects gives no
    // value and the hint "a language: zh or en".
    ValueKind<std::string> kind{[](const std::string& text) -> std::optional<std::string> {
                                    const auto language = text::ParseLanguage(text);
                                    if (!language) return std::nullopt;
                                    return std::string(text::LanguageCode(*language));
                                },
                                "a language: zh or en"};
    return AddValue(app,
                    {"--lang", "LANG",
                     "zh (Chinese) or en (English) for the texts written; else KORVAN_LANG, the settings file's\n"
                     "language or the system's locale say, and Chinese when none does"},
                    target, std::move(kind));
}

text::Language UseLanguage(const std::string& option, const std::string& setting, std::ostream& err,
                           const std::string& program) {
    const text::LanguageChoice choice = text::ChooseLanguage(text::ProcessLanguageSources(option, setting));
    // A problem is printed but the chosen language is still applied.
    if (!choice.problem.empty()) err << program << ": " << choice.problem << ", passed over\n";
    text::SetLanguage(choice.language);
    return choice.language;
}

LocalizedLines::~LocalizedLines() {
    // A last line without a newline is still localized and written at destruction.
    if (!line_.empty()) writeLine();
    target_.flush();
}

void LocalizedLines::writeLine() {
    target_ << text::Localize(line_);
    line_.clear();
}

LocalizedLines::int_type LocalizedLines::overflow(int_type c) {
    // An end-of-file character is reported as success and writes nothing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    // Each line is localized whole, with its newline included.
    if (c == '\n') writeLine();
    return c;
}

std::streamsize LocalizedLines::xsputn(const char* s, std::streamsize n) {
    // Every character goes through overflow, and all n are reported as taken.
    for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
    return n;
}

int LocalizedLines::sync() {
    if (!line_.empty()) writeLine();
    target_.flush();
    // Reports -1 when the target stream is in a failed state after the flush.
    return target_ ? 0 : -1;
}

}  // namespace korvan::cmdline
