// The parameter-set trace behind test control ParameterTrace. Internal to host/src.
#pragma once

#include "core/host_state.h"

namespace cinema::host {

// Records one SetParameter call when the trace is on; returns its index for the result, or -1.
long long TraceParameterSet(const BaseList2D& node, const DescID& id, const GeData& value, Int32 flags);
// Fills in what the call answered.
void TraceParameterResult(long long index, Bool result);
// Logs "message" (text: the node's serial, id: the type) when the type is watched (MessageTrace).
void TraceMessage(const GeListNode& node, Int32 type);
// Disabled and empty, no message watched (for Host::Reset).
void ResetParameterTrace();

}  // namespace cinema::host
