// zq: runs its program arguments as a command list.
int main(int argc, char** argv) { return 255; }
