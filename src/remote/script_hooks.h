// Where a script engine hooks into the program: the start-up self-test of the engine (one fixed
// snippet), the evaluation hook of posted scripts and the per-frame hook of the render task. Only
// the self-test evaluates anything: posted scripts are stored, never run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orv {

// The start-up self-test: the engine test, then the second (empty) test, whose result it answers.
int32_t test_scripts();
// Evaluates the fixed snippet in a fresh heap; the result ("10005err") is kept for tests.
void test_javascript();
int32_t test_python();
// The text the last self-test gave (empty before the first).
std::string LastScriptSelfTestResult();
// The hook a posted script is handed to: writes nothing, evaluates nothing. Always 0.
int32_t my_eval_duktape_stringMH(std::FILE* stream, const char* text);
// The render task's per-frame hook: nothing.
void RealTimeJavascript();

}  // namespace orv
