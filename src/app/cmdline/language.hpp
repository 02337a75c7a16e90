#pragma once
// The language of a command-line program: --lang, else KORVAN_LANG, else the settings file's
// "language", else the system's locale; Chinese when none says. In English every line the program
// writes has its Chinese texts replaced by their English forms, so that a message put together
// anywhere reaches the reader in one language.
#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "text/language.hpp"

namespace korvan::cmdline {

// "--lang en|zh" on `app`.
CLI::Option* AddLanguageOption(CLI::App& app, std::string& target);

// Chooses the language from `option` and the other sources and makes it the process's. A value
// that is neither zh nor en (in KORVAN_LANG or the settings file) is passed over with a warning
// on `err`, which names `program`.
text::Language UseLanguage(const std::string& option, const std::string& setting, std::ostream& err,
                           const std::string& program);

// A stream buffer that writes whole lines to `target`, each localized: what the program writes
// goes through it unchanged in Chinese and in English with every Chinese text it knows replaced.
// A line without its end is written when the buffer is flushed or destroyed.
class LocalizedLines : public std::streambuf {
public:
    explicit LocalizedLines(std::ostream& target) : target_(target) {}
    ~LocalizedLines() override;
    std::ostream& target() const { return target_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void writeLine();

    std::ostream& target_;
    std::string line_;
};

// An ostream over LocalizedLines.
class LocalizedStream : public std::ostream {
public:
    explicit LocalizedStream(std::ostream& target) : std::ostream(nullptr), lines_(target) { rdbuf(&lines_); }
    // Where the lines go.
    std::ostream& target() const { return lines_.target(); }

private:
    LocalizedLines lines_;
};

}  // namespace korvan::cmdline
