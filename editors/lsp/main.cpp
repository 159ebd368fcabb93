// ybasic-lsp: the language server of ybasic over the standard input and output.
#include <iostream>

#include "server.h"

int main() {
    std::ios::sync_with_stdio(false);
    return ybasic_lsp::serve(std::cin, std::cout);
}
