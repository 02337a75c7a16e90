#pragma once
// korvan-cli record: the recorder's engine without its window. Samples the process values of up
// to ten controllers at a fixed sample time, writes the record file (each sample on the disk as
// it completes) and prints every sample as it completes.
#include "cli/command.hpp"

namespace korvan::cli {

const Command& RecordCommand();

}  // namespace korvan::cli
