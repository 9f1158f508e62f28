// The command line and the main step shared by the database benchmarks:
// counts taken out of the arguments as --name=N, then every benchmark run
// with a Qt application, and the throwaway PostgreSQL server stopped at
// the end. A failure is printed with the program's name (exit status 1).
#pragma once

#include "BenchAllocator.h"
#include "BenchDatabases.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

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

inline int runBenchmarks(int &argc, char **argv, const char *program)
{
    benchalloc::pin();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        status = 1;
    }
    benchmark::Shutdown();
    stopPostgresServer();
    return status;
}

} // namespace benchdb
