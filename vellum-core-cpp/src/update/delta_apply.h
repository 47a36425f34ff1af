// Applying a delta document to a plain catalogue file, all or nothing: one DatabaseWriter, one
// transaction, the changes in DeltaChangePriority order through the writer's table operations.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "update/database_writer.h"
#include "update/delta_package.h"

namespace vellum_core {

// Applies every change of `delta` to the catalogue at `databasePath` inside one transaction and
// returns how many were applied, or -1 with one of "Cannot open DB for writing: ", "BeginTransaction
// failed: ", "Failed to apply change [<table>/<action>]: " or "CommitTransaction failed: " and its
// detail ("JSON: " and the JSON library's text for a value that does not read). On -1 no change is
// kept. Keys: a table keyed by one id needs the change's key value, a table keyed by columns needs
// every key column. Inserts keep the change's id (a row whose own id differs from the key fails);
// updates change only the columns they carry. `error` may be null. Never throws.
int ApplyDeltaChanges(const DeltaDocument& delta, const std::filesystem::path& databasePath, std::string* error,
                      DatabaseWriterOptions options = {});

// Called before each change with its index in the applied order and the number of changes; tests
// use it to stop the process half-way. Empty (the default) does nothing.
using DeltaApplyHook = std::function<void(size_t index, size_t count)>;
void SetDeltaApplyHookForTesting(DeltaApplyHook hook);

}  // namespace vellum_core
