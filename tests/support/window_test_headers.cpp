// Nothing to run: this program only makes the precompiled header that the
// window layers' test programs reuse.
int main() { return 0; }
