// Lumtrace: tape file names on standard input, their annotated text on standard output.
#include <iostream>

#include "lumtrace.h"

int main() {
    std::ios::sync_with_stdio(false);  // the converter writes in large blocks of its own
    return lumtrace_run(std::cin, std::cout, std::cerr);
}
