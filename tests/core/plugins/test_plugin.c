/* A tiny plug-in for the plug-in search test. It notes its loading and unloading in the file
 * named by ORV_TEST_PLUGIN_LOG, so the test can see the order of loads and unloads. */
#include <stdio.h>
#include <stdlib.h>

#ifndef ORV_TEST_PLUGIN_NAME
#define ORV_TEST_PLUGIN_NAME "unnamed"
#endif

static void Note(const char* what) {
    const char* path = getenv("ORV_TEST_PLUGIN_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    fprintf(f, "%s %s\n", what, ORV_TEST_PLUGIN_NAME);
    fclose(f);
}

__attribute__((constructor)) static void Loaded(void) { Note("load"); }
__attribute__((destructor)) static void Unloaded(void) { Note("unload"); }

const char* orv_test_plugin_name(void) { return ORV_TEST_PLUGIN_NAME; }
