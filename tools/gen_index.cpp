// STUB: the synthetic index generator.
int main() { return 0; }
