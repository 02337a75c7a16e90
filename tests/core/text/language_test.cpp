// The two languages: which one a program speaks, and that every Chinese text of the program has
// its English form in the one table, in a form that fits where the Chinese one stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "protocol/messages.hpp"
#include "text/language.hpp"

namespace korvan::text {
namespace {

// Runs the test body in English and gives the language back after it.
class InEnglish {
public:
    InEnglish() { SetLanguage(Language::English); }
    ~InEnglish() { SetLanguage(Language::Chinese); }
};

TEST(Language, TheStrongestSourceThatSaysALanguageChoosesIt) {
    struct Case {
        LanguageSources sources;
        Language language;
        bool problem;
    } cases[] = {
        {{}, Language::Chinese, false},
        {{"", "", "", "C"}, Language::Chinese, false},
        {{"", "", "", "POSIX"}, Language::Chinese, false},
        {{"", "", "", "C.UTF-8"}, Language::Chinese, false},
        {{"", "", "", "en_US.UTF-8"}, Language::English, false},
        {{"", "", "", "de_DE"}, Language::English, false},
        {{"", "", "", "zh_TW.UTF-8"}, Language::Chinese, false},
        {{"", "", "en", "zh_CN.UTF-8"}, Language::English, false},
        {{"", "zh", "en", "en_US"}, Language::Chinese, false},
        {{"EN", "zh", "zh", "zh_CN"}, Language::English, false},
        {{"zh", "en", "en", "en_US"}, Language::Chinese, false},
        // A value that is no language is passed over, with a word, for the next source.
        {{"", "fr", "en", "zh_CN"}, Language::English, true},
        {{"", "english", "", "C"}, Language::Chinese, true},
    };
    for (const Case& c : cases) {
        const LanguageChoice choice = ChooseLanguage(c.sources);
        EXPECT_EQ(choice.language, c.language) << c.sources.option << "|" << c.sources.environment << "|"
                                               << c.sources.setting << "|" << c.sources.locale;
        EXPECT_EQ(!choice.problem.empty(), c.problem) << choice.problem;
    }
}

TEST(Language, ChineseTextsStayAsTheyAreAndEnglishOnesReplaceThemWholeOrByParts) {
    const std::string refusal = std::string(msg::kWriteErrorPrefix) + msg::ExceptionText(2);
    EXPECT_EQ(Localize(refusal), refusal);
    EXPECT_EQ(Localize(msg::kTimeout), msg::kTimeout);

    InEnglish english;
    ASSERT_TRUE(EnglishOf(msg::kTimeout).has_value());
    EXPECT_EQ(Localize(msg::kTimeout), *EnglishOf(msg::kTimeout));
    // A text put together: each part in English, the number between them kept.
    const std::string joined = Localize(refusal + " 17");
    EXPECT_FALSE(HasChinese(joined)) << joined;
    EXPECT_EQ(joined, std::string(*EnglishOf(msg::kWriteErrorPrefix)) + std::string(*EnglishOf(msg::ExceptionText(2))) + " 17");
    // What the table does not know passes unchanged, bytes that are no UTF-8 included.
    EXPECT_EQ(Localize("PV 123.4"), "PV 123.4");
    EXPECT_EQ(Localize("\xe9\x80"), "\xe9\x80");
    EXPECT_EQ(Localize("甲乙丙 7"), "甲乙丙 7");
    EXPECT_EQ(Localize(""), "");
}

TEST(Language, ChineseIsToldFromOtherText) {
    for (const char* chinese : {"通讯", "a中b", "\xe3\x80\x80", "\xef\xbc\x8c"}) EXPECT_TRUE(HasChinese(chinese)) << chinese;
    for (const char* other : {"", "PV", "°C", "é", "\xef\xbb\xbf" "BOM", "\xe9"}) EXPECT_FALSE(HasChinese(other)) << other;
}

// ---- every text of the sources ---------------------------------------------------------------

struct Literal {
    std::string text;
    std::string where;
};

// The string literals of a C++ source, comments and character literals skipped.
std::vector<Literal> LiteralsOf(const std::string& source, const std::string& file) {
    std::vector<Literal> out;
    int line = 1;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') ++line;
        else if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i) - 1;
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i);
            for (std::size_t k = i; k < end; ++k) line += source[k] == '\n';
            i = end + 1;
        } else if (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
            for (++i; source[i] != '\''; ++i) i += source[i] == '\\';
        } else if (c == '"') {
            std::string text;
            for (++i; source[i] != '"'; ++i) {
                if (source[i] != '\\') {
                    text += source[i];
                    continue;
                }
                const char e = source[++i];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            out.push_back({text, file + ":" + std::to_string(line)});
        }
    }
    return out;
}

std::vector<Literal> ChineseLiteralsOfTheSources() {
    std::vector<Literal> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVAN_SOURCE_DIR "/src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (Literal& literal : LiteralsOf(source, entry.path().lexically_relative(KORVAN_SOURCE_DIR).string()))
            if (HasChinese(literal.text)) all.push_back(std::move(literal));
    }
    return all;
}

TEST(Language, EveryChineseTextOfTheSourcesHasAnEnglishForm) {
    const std::vector<Literal> literals = ChineseLiteralsOfTheSources();
    ASSERT_GT(literals.size(), 500u) << "the sources were not found under " KORVAN_SOURCE_DIR;
    InEnglish english;
    for (const Literal& literal : literals) {
        EXPECT_TRUE(EnglishOf(literal.text).has_value()) << literal.where << ": \"" << literal.text << "\" is not in the table";
        EXPECT_FALSE(HasChinese(Localize(literal.text))) << literal.where << ": " << Localize(literal.text);
    }
}

// A text that left the sources leaves the table too: no English form of what the program no
// longer says.
TEST(Language, TheTableHoldsOnlyTextsOfTheSources) {
    std::set<std::string> inSources;
    for (const Literal& literal : ChineseLiteralsOfTheSources()) inSources.insert(literal.text);
    for (const std::string_view text : TranslatedTexts())
        EXPECT_TRUE(inSources.count(std::string(text))) << "\"" << text << "\" is in the table but not in the sources";
}

// Parts of a heading drawn over separate columns: the text split at runs of two or more blanks.
std::vector<std::string> HeadingParts(const std::string& text) {
    static const std::regex kGap("\\s{2,}");
    std::vector<std::string> parts;
    for (std::sregex_token_iterator it(text.begin(), text.end(), kGap, -1), end; it != end; ++it)
        if (it->length() > 0) parts.push_back(*it);
    return parts;
}

// The English form stands where the Chinese one does: the same blanks at its ends (a prefix or a
// suffix joins a number), the same tabs (table cells) and line ends, the same heading parts, and
// nothing that would end a JSON string the command-line program writes.
TEST(Language, EachEnglishFormKeepsTheShapeOfItsChineseText) {
    InEnglish english;
    for (const Literal& literal : ChineseLiteralsOfTheSources()) {
        const auto found = EnglishOf(literal.text);
        if (!found) continue;  // the test above names it
        const std::string zh = literal.text;
        const std::string en(*found);
        const std::string where = literal.where + ": \"" + zh + "\" -> \"" + en + "\"";
        // English may add a blank where Chinese joins without one; it keeps every blank Chinese has.
        if (zh.front() == ' ') {
            EXPECT_EQ(en.front(), ' ') << where;
        }
        if (zh.back() == ' ') {
            EXPECT_EQ(en.back(), ' ') << where;
        }
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '\t'), std::count(en.begin(), en.end(), '\t')) << where;
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '\n'), std::count(en.begin(), en.end(), '\n')) << where;
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '"'), std::count(en.begin(), en.end(), '"')) << where;
        EXPECT_EQ(en.find('\\'), std::string::npos) << where;
        if (HeadingParts(zh).size() > 1) {
            EXPECT_EQ(HeadingParts(zh).size(), HeadingParts(en).size()) << where;
        }
    }
}

}  // namespace
}  // namespace korvan::text
