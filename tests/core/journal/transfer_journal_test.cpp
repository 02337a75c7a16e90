// The journal of unfinished write transfers as text: every entry a line comes back as it was
// written, and a line that breaks the format is skipped without taking its neighbours along.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "journal/transfer_journal.hpp"
#include "text/utc_time.hpp"

namespace korvan::journal {
namespace {

// Baseline entry that the other cases copy and change. Its state is left at the default, which
// formats as "running". The version 0x0107 appears in the line as the decimal 263, and the space
// in the file name goes through unescaped.
Entry Sample() {
    Entry e;
    e.kind = Kind::Download;
    e.port = "/dev/ttyUSB0";
    e.address = 3;
    e.model = 'G';
    e.version = 0x0107;
    e.started = "2026-12-17T07:30:12Z";
    e.done = 120;
    e.count = 563;
    e.file = "/home/op/oven 2.par";
    return e;
}

// Every line in the cases table is checked twice: once parsed alone, and once as part of a whole
// journal text. In the joined text the rejected lines sit between good ones, so one broken line
// must cost only itself.
TEST(TransferJournal, EntriesComeBackAsWrittenAndBrokenLinesAreSkipped) {
    Entry failed = Sample();
    failed.kind = Kind::MenuWrite;
    failed.state = State::Failed;
    failed.port = "COM3";
    // Tab, backslash and newline would split the tab-separated, one-line-per-entry format if
    // written raw, so the line must escape them and parsing must undo the escapes exactly.
    failed.file = "a\tb\\c\nd.m$s";  // every escaped character
    // A reason made of multi-byte text with spaces and parentheses must come back byte for byte.
    failed.reason = "第 5 项 (寄存器 0x112A) 接收资料愈时";
    Entry unknownModel = Sample();
    unknownModel.kind = Kind::Broadcast;
    // Model 0 has no letter of its own, yet it must still format and parse back to 0.
    unknownModel.model = 0;
    unknownModel.state = State::Cancelled;
    unknownModel.file.clear();
    Entry program = Sample();
    program.kind = Kind::ProgramWrite;
    // Done equal to count is the highest progress accepted; the case 564/563 below is rejected.
    program.done = program.count;

    const std::string good = FormatLine(Sample());
    // Ten tab-separated fields: kind, port, address, model, version in decimal, start time,
    // done/count, state, file, reason. An empty reason leaves the line ending in a tab.
    EXPECT_EQ(good, "download\t/dev/ttyUSB0\t3\tG\t263\t2026-12-17T07:30:12Z\t120/563\trunning\t/home/op/oven 2.par\t");
    // Each good line with one field changed to something the format does not allow.
    const auto with = [&](int field, const std::string& value) {
        std::string line = good;
        std::size_t start = 0;
        // Steps past `field` tabs to reach that field's first character. Field 0 needs no step.
        for (int i = 0; i < field; ++i) start = line.find('\t', start) + 1;
        const std::size_t end = line.find('\t', start);
        // The last field has no tab after it, so npos makes the replacement run to the end of the
        // line.
        return line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
    };
    const struct {
        std::string line;
        std::optional<Entry> entry;
    } cases[] = {
        {good, Sample()},
        {FormatLine(failed), failed},
        {FormatLine(unknownModel), unknownModel},
        {FormatLine(program), program},
        {good + "\r", Sample()},
        {"", std::nullopt},
        {"# a comment", std::nullopt},
        {with(0, "upload"), std::nullopt},
        {with(1, ""), std::nullopt},
        {with(2, "0"), std::nullopt},
        {with(2, "248"), std::nullopt},
        {with(2, "+3"), std::nullopt},
        {with(3, "g"), std::nullopt},
        {with(3, "GG"), std::nullopt},
        {with(4, "4294967296"), std::nullopt},
        {with(5, "2026-02-30T07:30:12Z"), std::nullopt},
        {with(5, "2026-12-17 07:30:12"), std::nullopt},
        {with(5, "2026-12-17T24:00:00Z"), std::nullopt},
        {with(6, "564/563"), std::nullopt},
        {with(6, "120"), std::nullopt},
        {with(6, "120/100001"), std::nullopt},
        {with(6, "-1/563"), std::nullopt},
        {with(7, "done"), std::nullopt},
        {with(8, "bad\\q"), std::nullopt},
        {with(9, "ends in \\"), std::nullopt},
        {good + "\textra", std::nullopt},
        {good.substr(0, good.rfind('\t')), std::nullopt},
        {std::string("download\t\x01\t3"), std::nullopt},
    };
    // Gathers every case line, good or broken, newline-terminated, to be read back as one journal
    // text.
    std::string file;
    std::vector<Entry> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseLine(c.line), c.entry);
        file += c.line + "\n";
        if (c.entry) {
            // An accepted line must equal FormatLine's output. The only difference tolerated is a
            // trailing carriage return, as in a file with CRLF line ends.
            EXPECT_EQ(FormatLine(*c.entry) + (c.line.ends_with("\r") ? "\r" : ""), c.line);
            // A later line of the same transfer takes the place of the earlier one.
            const auto same = std::find_if(expected.begin(), expected.end(), [&](const Entry& e) { return e.sameTransfer(*c.entry); });
            // The replacement keeps the first occurrence's slot, so the expected list is ordered
            // by each transfer's first line. For example, `good` and `good + "\r"` hold one entry.
            if (same == expected.end()) expected.push_back(*c.entry);
            else *same = *c.entry;
        }
    }
    // The broken lines between the good ones must not change the latest-per-transfer list.
    EXPECT_EQ(ParseJournal(file), expected);
    EXPECT_EQ(ParseJournal(FormatJournal(expected)), expected);
}

TEST(TransferJournal, TheNoticeSaysWhatWhenAndHowFar) {
    Entry e = Sample();
    e.file.clear();
    // With no file name the parenthesis holds only address, time and progress. The time is written
    // with a space and "UTC" instead of the stored ISO form.
    EXPECT_EQ(NoticeText(e), "上次的参数下载未完成 (地址 3, 2026-12-17 07:30:12 UTC, 已写入 120/563 项)");
    e.state = State::Failed;
    e.kind = Kind::ProgramWrite;
    e.file = "p.r$s";
    e.reason = "第 121 项 (寄存器 0x1200) 接收资料愈时";
    // A failed transfer with a file adds the file inside the parentheses and appends the reason
    // after a colon.
    EXPECT_EQ(NoticeText(e), "上次的程序写入失败 (地址 3, 2026-12-17 07:30:12 UTC, 已写入 120/563 项, 档案 p.r$s): "
                             "第 121 项 (寄存器 0x1200) 接收资料愈时");
    // The formatter gives the same ISO form that Sample stores; the second argument false selects
    // that form here. Zero gives the epoch start.
    EXPECT_EQ(text::UtcTimestamp(1'797'492'612'000, false), "2026-12-17T07:30:12Z");
    EXPECT_EQ(text::UtcTimestamp(0, false), "1970-01-01T00:00:00Z");
}

}  // namespace
}  // namespace korvan::journal
