#include "src/lib/entry.h"

namespace quillow {

TokenStream expand(TokenSlice /*args*/, TokenSlice item) {
  // Until the pipeline lands, the item goes back unchanged: a full round trip through the
  // bridge, so annotated code behaves exactly as without the attribute.
  return TokenStream(item);
}

}  // namespace quillow
