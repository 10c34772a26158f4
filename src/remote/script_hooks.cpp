/*
 * Runs one fixed snippet through the platform's script engine and keeps its text behind a mutex
 * for later readers; the remaining hooks return at once.
 */
#include "remote/script_hooks.h"

#include <mutex>

#include "platform/script/script.h"

namespace orv {
namespace {

std::mutex gResultLock;
std::string gLastResult;

}  // namespace

int32_t test_scripts() {
    test_javascript();
    return test_python();
}

void test_javascript() {
    std::string result;
    platform::script::EvaluateFunctionBody("return 2 + 10003 + \"err\";", &result);
    // Locked only after the evaluation, so a reader never waits for the engine.
    std::lock_guard<std::mutex> lock(gResultLock);
    gLastResult = result;
}

int32_t test_python() { return 0; }

std::string LastScriptSelfTestResult() {
    std::lock_guard<std::mutex> lock(gResultLock);
    return gLastResult;
}

int32_t my_eval_duktape_stringMH(std::FILE*, const char*) { return 0; }

void RealTimeJavascript() {}

}  // namespace orv
