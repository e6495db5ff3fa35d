// The smallest program built and linked as talvik-cli is: what starting any
// process costs here, against which talvik-cli --version is measured.
#include <cstdio>

int main()
{
    std::puts("trivial 0");
    return 0;
}
