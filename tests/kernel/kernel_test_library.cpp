// A library that the module tests load by name and look a procedure up in.
extern "C" __attribute__((visibility("default"))) int KernelTestAnswer() { return 42; }
