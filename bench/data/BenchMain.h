// The command line and the main step shared by the database benchmarks:
// counts taken out of the arguments as --name=N, then every benchmark run
// with a Qt application, and the throwaway PostgreSQL server stopped at
// the end. A failure is printed with the program's name (exit status 1).
#pragma once

#include "BenchAllocator.h"
#include "BenchOptions.h"
#include "BenchDatabases.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace benchdb {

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
