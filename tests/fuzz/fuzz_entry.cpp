// SPDX-License-Identifier: MIT
// The libFuzzer entry point of one harness; VELMO_FUZZ_CHECK names the FuzzInputs check it feeds.
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return FuzzInputs::runForFuzzer(&FuzzInputs::VELMO_FUZZ_CHECK, data, size);
}
