#pragma once
// The main() of a benchmark that paints with Qt: an offscreen application around the run.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace korvan::bench {

inline int RunOffscreen(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace korvan::bench
