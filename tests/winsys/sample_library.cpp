// A tiny loadable library for the dynamic-library tests.
extern "C" __attribute__((visibility("default"))) int sampleAnswer()
{
    return 42;
}
