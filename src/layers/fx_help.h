// The HTML help of the built-in effects whose parameters pick from attribute-key tables: each
// table is written as a list of its key texts with their values.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/attrkeys.h"

namespace orv {

// "<ul>" then one "<li>value - key text</li>" per row (texts HTML-escaped), then "</ul>".
void WriteVisFXAttributesToHTML(std::FILE* file, const PREFS_ATTRIBUTE_KEY_VALUE* keys, unsigned long count);

int32_t WriteVisFXSystemTextHTML(unsigned long id, std::FILE* file, unsigned long flags);
int32_t WriteVisFXInfoTextHTML(unsigned long id, std::FILE* file, unsigned long flags);
int32_t WriteVisFXAutoFadeFXHTML(unsigned long code, std::FILE* file, unsigned long option);

}  // namespace orv
