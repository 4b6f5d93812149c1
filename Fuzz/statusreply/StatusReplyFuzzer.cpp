// Arbitrary bytes as the data of the agent's status reply ('Rtrn', 'appa'), read as the reference
// main application reads them: both integers, or nothing; never a crash, a hang or an unbounded
// allocation.
#include "PerchScan/link/StatusReply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)readStatusReply(data, size);
    return 0;
}
