// The benchmark programs' own command-line options, --name=N, taken out of
// the arguments before the rest go to the benchmark library.
#pragma once

#include <cstdlib>
#include <cstring>

namespace benchdb {

// Takes --name=N out of the arguments into `value` (left as it is when absent).
inline void takeOption(int &argc, char **argv, const char *name, int &value)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0 || argv[i][length] != '=')
            continue;
        value = std::atoi(argv[i] + length + 1);
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return;
    }
}

} // namespace benchdb
