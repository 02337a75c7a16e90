// Any bytes as a journal of unfinished write transfers: the reader keeps the lines it takes and
// skips the others, and what it took is written back and read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "journal/transfer_journal.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = journal::ParseJournal(text);
    if (journal::ParseJournal(journal::FormatJournal(entries)) != entries) std::abort();
    for (const journal::Entry& e : entries)
        if (journal::NoticeText(e).empty()) std::abort();
    return 0;
}
