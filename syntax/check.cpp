/*
 * Throws the exception in which a failed `QUILLOW_CHECK` ends.
 */
#include "syntax/check.h"

namespace quillow {

void internal_failure(const char* what) {
  throw InternalFailure(what);
}

}  // namespace quillow
