// The table layout of the current catalogue generation, as the catalogue readers read it.
#pragma once

#include <cstdint>

namespace catalogue_maker {

// PRAGMA user_version of the current generation: schema 1.10.
constexpr int32_t kCurrentUserVersion = 1010;

// The CREATE statements of every catalogue table (one script).
const char* CurrentCatalogueSchemaSql();

}  // namespace catalogue_maker
