// The host's public interface for module code: include this one header.
#pragma once

#include "cinema/bitmaps.h"
#include "cinema/console.h"
#include "cinema/data.h"
#include "cinema/description.h"
#include "cinema/document.h"
#include "cinema/hyperfile.h"
#include "cinema/files.h"
#include "cinema/ids.h"
#include "cinema/nodes.h"
#include "cinema/plugins.h"
#include "cinema/prefs.h"
#include "cinema/render.h"
#include "cinema/threads.h"
#include "cinema/types.h"
