// Until the application stands, this program reports what the build holds.
#include <cstdio>

int main() {
    std::puts("Velmora: host layer (native) and framework (velmora) libraries are built;");
    std::puts("the application arrives with its own issue. Run scripts/test.sh for the tests.");
    return 0;
}
