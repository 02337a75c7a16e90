// Any bytes as a parameter file: the loader must refuse them or give a set that is saved back to
// the same bytes (apart from the unused bytes of an RX7 file, which are kept as they are), and the
// set must render as a document without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "paramset/par_file.hpp"
#include "paramset/set_document.hpp"

using namespace korvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto image = paramset::decodePar(bytes);
    if (!image) return 0;
    const auto again = paramset::encodePar(*image);
    if (!again || !std::equal(again->begin(), again->end(), bytes.begin())) std::abort();
    const auto rows = paramset::setRows(*image);
    if (rows.empty()) std::abort();
    (void)paramset::setCsv(rows);
    (void)paramset::setHtml(*image, "", "");
    (void)paramset::diffSets(*image, family::ParameterImage{});
    return 0;
}
