// Under LeakSanitizer only: fontconfig and D-Bus, which Qt uses for fonts and
// desktop services, keep allocations they never free. Suppressing them keeps
// leak reports about our own code.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
