// Prints the programs Brisolo counts as its own, one a line, as seen from where it lies.
#include <cstdio>

#include "platform/ownfiles.h"

int main() {
    for (const std::string& program : brisolo::ownPrograms()) std::puts(program.c_str());
}
