/*
 * Runs one piece of script in a Duktape heap that lives only for the call. Duktape gets its memory
 * through Alloc, Realloc and Free, which share the CappedHeap on EvaluateFunctionBody's stack;
 * that object must outlive the Duktape heap. The body reaches CompileAndCall on the Duktape value
 * stack, and the result or error comes back the same way.
 */
#include "platform/script/script.h"

#include <duktape.h>

#include <cstdlib>
#include <cstring>

namespace orv::platform::script {
namespace {

// Each block carries its size in front, so that the heap's total can be kept under the cap.
struct CappedHeap {
    size_t limit = 0;
    size_t used = 0;
};
// A whole max_align_t in front, though the size needs less, keeps the address handed to Duktape
// aligned for any type.
constexpr size_t kHeader = sizeof(max_align_t);

void* Alloc(void* udata, duk_size_t size) {
    auto* heap = static_cast<CappedHeap*>(udata);
    if (size == 0) return nullptr;
    if (heap->used + size > heap->limit) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    heap->used += size;
    return block + kHeader;
}

void Free(void* udata, void* ptr) {
    if (ptr == nullptr) return;
    auto* heap = static_cast<CappedHeap*>(udata);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    heap->used -= size;
    std::free(block);
}

void* Realloc(void* udata, void* ptr, duk_size_t size) {
    if (ptr == nullptr) return Alloc(udata, size);
    if (size == 0) {
        Free(udata, ptr);
        return nullptr;
    }
    auto* heap = static_cast<CappedHeap*>(udata);
    unsigned char* block = static_cast<unsigned char*>(ptr) - kHeader;
    size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    // A refusal leaves the old block and the count untouched, as realloc must. With 1000 bytes
    // used, growing a block from 200 to 300 is checked as 1000 - 200 + 300 = 1100.
    if (heap->used - old + size > heap->limit) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    heap->used = heap->used - old + size;
    return grown + kHeader;
}

// Reached only by an error outside a protected call, which this file never makes.
void Fatal(void*, const char*) { std::abort(); }

duk_ret_t CompileAndCall(duk_context* ctx, void*) {
    // [ body ] -> function () { body } -> result
    duk_push_string(ctx, "function(){");
    duk_dup(ctx, -2);
    duk_push_string(ctx, "}");
    duk_concat(ctx, 3);
    duk_push_string(ctx, "snippet");
    duk_compile(ctx, DUK_COMPILE_FUNCTION);
    duk_call(ctx, 0);
    duk_to_string(ctx, -1);
    return 1;
}

}  // namespace

bool EvaluateFunctionBody(const char* body, std::string* result, size_t heapLimit) {
    if (body == nullptr || result == nullptr) return false;
    CappedHeap heap;
    heap.limit = heapLimit;
    duk_context* ctx = duk_create_heap(Alloc, Realloc, Free, &heap, Fatal);
    if (ctx == nullptr) return false;
    duk_push_string(ctx, body);
    // One argument in, one value out: the body is replaced by the result or by the error thrown,
    // so index -1 holds a value either way.
    const bool ok = duk_safe_call(ctx, CompileAndCall, nullptr, 1, 1) == DUK_EXEC_SUCCESS;
    // This text belongs to the Duktape heap, so it is copied into the result before the heap is
    // destroyed.
    const char* text = duk_safe_to_string(ctx, -1);
    *result = text ? text : "";
    duk_destroy_heap(ctx);
    return ok;
}

}  // namespace orv::platform::script
