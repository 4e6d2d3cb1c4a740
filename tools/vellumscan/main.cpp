// Vellumscan: tape file names on standard input, pictures of their headers on standard output.
#include <iostream>

#include "vellumscan.h"

int main() { return show_tape_headers(std::cin, std::cout, std::cerr); }
