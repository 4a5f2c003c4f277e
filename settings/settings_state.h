// The settings file as last read or written.
#pragma once

#include "app/text/sorted_string_list.h"

struct SettingsState {
    // "name=value" lines, sorted, without duplicates letter case aside.
    SortedStringList SettingsLines;
};
