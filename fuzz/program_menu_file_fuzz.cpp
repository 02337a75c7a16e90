// Any bytes as a program file of either family and as a menu file: a file that is taken has every
// header value in range and encodes back to the same bytes' meaning; the table texts and the
// preview curve of what was taken stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "menusetup/menu_set.hpp"
#include "rampsoak/program_curve.hpp"
#include "rampsoak/program_set.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvan;
    const std::span bytes(data, size);
    for (auto family : {rampsoak::ProgramFamily::Large, rampsoak::ProgramFamily::Small}) {
        const auto set = rampsoak::DecodeFile(bytes, family);
        if (!set) continue;
        if (set->headerProblem()) __builtin_trap();
        if (rampsoak::DecodeFile(rampsoak::EncodeFile(*set), family) != set) __builtin_trap();
        for (int row = 0; row < set->shape().tableRows; ++row)
            for (int column = 0; column <= set->shape().programs; ++column) (void)rampsoak::CellText(*set, column, row);
        const rampsoak::Curve curve = rampsoak::ProgramCurve(*set, 1000);
        for (const auto& line : curve.lines)
            if (line.x1 > 1000 + 1000 || line.y1 < 0) __builtin_trap();
    }
    if (const auto menu = menusetup::DecodeFile(bytes)) {
        if (menusetup::DecodeFile(menusetup::EncodeFile(*menu)) != menu) __builtin_trap();
        for (int row = 0; row < menusetup::kTableRows; ++row)
            for (int column = 0; column < menusetup::kTableColumns; ++column) (void)menusetup::CellText(*menu, column, row);
    }
    return 0;
}
