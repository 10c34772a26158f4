// The user texts' web page and forms: "$TZFT" writes the editor (one text area per text), the
// form "visfxCreditsTextInputMulti" posts them all, "visfxCreditsTextInput/<n>" one of them. The
// texts themselves are the layers' (layers/user_texts.h).
#pragma once

#include <cstdint>
#include <cstdio>

namespace orv {

int32_t ProcessCreditsTextPostInputMulti(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessCreditsTextPostInput(const char* form, std::FILE* stream, int32_t length, const char* body);
int32_t ProcessRemoteCreditsTextCommand(const char* tag, std::FILE* stream);

}  // namespace orv
