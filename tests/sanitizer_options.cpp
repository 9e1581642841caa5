// Runtime options of the sanitized test programs.
//
// The leak check's thread scan of GCC 12's sanitizer runtime faults now and
// then at exit ("Tracer caught signal 11") in programs that load a copy of
// the library with dlopen: its __tls_get_addr hook takes a dynamic TLS block
// that happens to start 16 bytes into a page for the header of a glibc
// older than 2.25, reads a range from the bytes before the block, and the
// scan then reads that range.  The library's thread_local state makes every
// loaded copy own such a block, so roughly one load in a few hundred hits
// it.  Without the hook the scan leaves dynamic TLS blocks out, which costs
// nothing here: the library keeps no heap pointers in thread_local state.
// Options given in ASAN_OPTIONS still come on top of these.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() {
    return "intercept_tls_get_addr=0";
}
