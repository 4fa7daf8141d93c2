// The start-up floor: a C++ program that does nothing at all.
int main() { return 0; }
