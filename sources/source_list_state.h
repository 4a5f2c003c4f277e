// What the source list keeps beside its rows.
#pragma once

#include <cstdint>

#include "app/text/sorted_string_list.h"

struct SourceListState {
    // Full paths of the rows, without duplicates. Paths are case-sensitive
    // here: /x/A.mid and /x/a.mid are two rows.
    SortedStringList KnownFiles = SortedStringList::Paths();
    int32_t SortColumn = 0;
};
