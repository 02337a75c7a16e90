#include "cmdline/usage.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace korvan::cmdline {
namespace {

// An option whose name and value take more room than this gets its description on the next line.
constexpr std::size_t kMaxHeadWidth = 26;
// The width of the exit status paragraph, as wide as the rest of the help.
constexpr std::size_t kExitStatusWidth = 100;

// "korvan-cli monitor": the names from the program down to `app`.
std::string Path(const CLI::App* app) {
    std::string path = app->get_name();
    for (const CLI::App* parent = app->get_parent(); parent != nullptr; parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    return path;
}

// Lines of "  HEAD  text", the texts in one column; a text of several lines keeps that column.
std::string Columns(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t width = 0;
    for (const auto& [head, text] : rows)
        if (head.size() <= kMaxHeadWidth) width = std::max(width, head.size());
    const std::string indent(width + 2, ' ');
    std::string out;
    for (const auto& [head, text] : rows) {
        out += head;
        out += head.size() <= width ? std::string(width + 2 - head.size(), ' ') : "\n" + indent;
        for (const char c : text) {
            out += c;
            if (c == '\n') out += indent;
        }
        out += '\n';
    }
    return out;
}

// Each option by its long name and the name of its value (its "option text").
std::string OptionList(const CLI::App* app) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::Option* option : app->get_options()) {
        if (option->get_positional() || option->get_group().empty()) continue;
        std::string head = "  " + option->get_name();
        if (!option->get_option_text().empty()) head += " " + option->get_option_text();
        rows.emplace_back(std::move(head), option->get_description());
    }
    return Columns(rows);
}

// `text` as one paragraph of lines no wider than `width` (the text's own line breaks are spaces).
std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::string word;
    auto put = [&] {
        if (word.empty()) return;
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ' || c == '\n') put();
        else word += c;
    }
    put();
    return out;
}

std::string CommandList(const std::vector<const CLI::App*>& commands) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::App* command : commands) rows.emplace_back("  " + command->get_name(), command->get_description());
    return Columns(rows);
}

class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(UsageText text) : text_(std::move(text)) {}

    // AppFormatMode::All: the program's text followed by every command's.
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
        std::string out = "usage: " + Path(app) + " " + text_.synopsis + "\n";
        if (!app->get_description().empty()) out += "\n" + app->get_description() + "\n";
        out += "\n" + OptionList(app);
        const std::vector<const CLI::App*> commands = app->get_subcommands({});
        if (!commands.empty()) out += "\ncommands:\n" + CommandList(commands);
        if (!text_.details.empty()) out += "\n" + text_.details;
        if (!text_.exitStatus.empty()) out += "\n" + Wrapped("Exit status: " + text_.exitStatus, kExitStatusWidth) + "\n";
        if (mode == CLI::AppFormatMode::All) {
            for (const CLI::App* command : commands) out += "\n" + command->help();
        }
        return out;
    }

private:
    UsageText text_;
};

}  // namespace

void Describe(CLI::App& app, UsageText text, std::optional<std::string> versionLine) {
    app.formatter(std::make_shared<UsageFormatter>(std::move(text)));
    // CLI11's own help flag is looked at only after every other option has been converted; these
    // act as soon as they are read, so that a fault elsewhere does not hide the help.
    app.set_help_flag();
    app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); }, "show this text")->trigger_on_parse();
    if (versionLine) {
        app.add_flag_callback("--version", [line = *versionLine] { throw CLI::CallForVersion(line, 0); },
                              "show the program's name and version")
            ->trigger_on_parse();
    }
}

int Finish(const CLI::App& app, const CLI::ParseError& stop, std::ostream& out, std::ostream& err) {
    // The command concerned: the last one named on the command line.
    const CLI::App* concerned = &app;
    while (!concerned->get_subcommands().empty()) concerned = concerned->get_subcommands().front();

    if (dynamic_cast<const CLI::CallForVersion*>(&stop) != nullptr) {
        out << stop.what() << "\n" << std::flush;
        return 0;
    }
    if (dynamic_cast<const CLI::CallForHelp*>(&stop) != nullptr) {
        out << concerned->help("", concerned == &app ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal)
            << std::flush;
        return 0;
    }
    // One line a script's log can hold; the help is one option away.
    err << Path(concerned) << ": " << stop.what() << " (see " << Path(concerned) << " --help)\n" << std::flush;
    return kExitUsage;
}

}  // namespace korvan::cmdline
