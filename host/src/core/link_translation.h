// Link translation for clones, shared by object and document clones: after a set of nodes is copied,
// links that point at originals inside the set are pointed at their copies.
#pragma once

#include <map>

#include "cinema/cinema.h"

namespace cinema::host {

// Original serial -> copy, filled while a clone copies its nodes.
using CopyMap = std::map<UInt64, BaseList2D*>;

// Points links to originals in `copies` at their copies, in sub-containers and InExclude values too;
// links to nodes outside the set stay as they are.
void TranslateLinks(BaseContainer& bc, const CopyMap& copies);

// TranslateLinks over the container of every copy in `copies`.
void TranslateCopiedLinks(const CopyMap& copies);

}  // namespace cinema::host
