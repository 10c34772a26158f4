// The script engine: evaluates one fixed function body in a fresh, size-capped heap and answers
// its result as text. Nothing that arrives from outside is evaluated through it.
#pragma once

#include <cstddef>
#include <string>

namespace orv::platform::script {

// Makes a function with no parameters from `body`, calls it and converts the result to a string.
// The heap is new for this call, holds at most `heapLimit` bytes and is gone afterwards. False
// (with the engine's message in `result`) when the body does not compile or throws.
bool EvaluateFunctionBody(const char* body, std::string* result, size_t heapLimit = 4 * 1024 * 1024);

}  // namespace orv::platform::script
