// Run once by the build's configure step: makes the update signing key pair in the directory
// given as the only argument when none is there, and prints the public key in hex.
#include <cstdio>

#include "tools/updatepack/KeyFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto pub = updatepack::EnsureKeyPair(argv[1]);
    if (!pub) return 1;
    std::printf("%s\n", updatepack::ToHex(*pub).c_str());
    return 0;
}
