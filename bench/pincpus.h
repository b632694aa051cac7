#pragma once

#include <sched.h>

#include <cstdlib>
#include <sstream>
#include <string>

// Pins the calling process to `cpus`, a list such as "2,3" or "0-3".
inline void pinToCpus(const std::string& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream list(cpus);
    for (std::string part; std::getline(list, part, ',');) {
        const size_t dash = part.find('-');
        const int lo = std::atoi(part.c_str());
        const int hi = dash == std::string::npos ? lo : std::atoi(part.c_str() + dash + 1);
        for (int i = lo; i <= hi; ++i) CPU_SET(i, &set);
    }
    ::sched_setaffinity(0, sizeof set, &set);
}
