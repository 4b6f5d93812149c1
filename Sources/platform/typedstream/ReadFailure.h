#pragma once

#include "platform/typedstream/TypedStreamResult.h"

namespace perch::typedstream {

// Thrown inside the decoder's layers only, and turned into an error result at their API.
struct ReadFailure {
    Error error;
};

} // namespace perch::typedstream
