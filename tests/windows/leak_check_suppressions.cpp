// What the leak checker of the sanitizer build is told to leave alone in the
// window and graphics tests: fontconfig keeps the fonts it has scanned (the
// layer adds the wine fonts' folder to its configuration) in process-wide
// structures that it never frees, which the checker reports at exit. Leaks of
// the layer's own code are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
