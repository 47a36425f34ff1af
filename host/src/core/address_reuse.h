// The address-reuse mode of test control Host::SetAddressReuse: while on, the storage of the last
// freed document (and of the last freed bitmap) is kept and the next one allocated of that kind is
// built in it, so it lies at the freed one's address. Tests use it to show that code never takes
// an address for an identity.
#pragma once

#include <cstddef>

namespace cinema::host {

enum class ReuseKind { Document, Bitmap };

void SetAddressReuse(bool on);
// Storage kept from the last freed object of the kind (the caller builds in it), or null.
void* TakeReusedStorage(ReuseKind kind);
// Called with the storage of a destroyed object of the kind: true when the mode keeps it for the
// next allocation (the caller must not release it), false when the caller releases it.
bool KeepForReuse(ReuseKind kind, void* storage);
// Off, and kept storage released (Host::Reset).
void ResetAddressReuse();

}  // namespace cinema::host
