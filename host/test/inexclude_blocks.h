// Test access to an object list's shared block of entries, so tests can see whether copies share it
// or hold their own. Only tests use it; host/include/cinema/inexclude.h names the struct a friend.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

struct InExcludeBlocks {
  // The block of entries `data` holds; equal for lists that share one.
  static const void* Of(const InExcludeData& data) { return data.entries_.get(); }
};

}  // namespace cinema
