// Form posts: "/forms/<form>" hands the request body (1 to 999,999 bytes, read within a time
// limit) to the form's owner and answers the browser. A body that stops short reaches no owner.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

// Everything after the "forms" segment, the announced body length and the reply. Answers 1
// when the reply was a redirect.
int32_t doFormInput(const char* form, std::FILE* stream, int32_t contentLength);
// Reads up to `length` bytes of the body into `buffer` in blocks of 8,192; answers the count.
int32_t ReadPostBuffer(std::FILE* stream, int32_t length, char* buffer);
// "visfxTextInput/<n>": the body after its field name sets visual-FX text n.
int32_t ProcessVisFXTextPostInput(const char* form, std::FILE* stream, int32_t length, const char* body);

}  // namespace orv
