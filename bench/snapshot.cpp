// Snapshot and restore of a program holding 1 000 float scalars and a 10 000
// element float array: the median time of each over many rounds, the
// snapshot's size and the size of what it holds (names and 4 bytes a value).
//   ybasic_snapshot [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>

namespace {

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string program = "DIM A(10000)\nFOR I% = 1 TO 10000\nA(I%) = I% / 7\nNEXT I%\n";
    std::size_t names = 1;  // A
    for (int k = 1; k <= 1000; ++k) {
        const std::string name = "V" + std::to_string(k);
        program += name + " = " + std::to_string(k) + " / 3\n";
        names += name.size();
    }
    program += "@\nPRINT V1000; A(10000)\n";
    ybasic::interpreter source;
    source.set_output(nullptr);
    source.load_text(program);
    source.run();
    ybasic::interpreter target;
    target.set_output(nullptr);
    target.load_text(program);

    std::vector<double> taken, restored;
    std::size_t size = 0;
    using clock = std::chrono::steady_clock;
    for (int k = 0; k < rounds; ++k) {
        const auto start = clock::now();
        const std::optional<std::string> bytes = source.snapshot();
        const auto middle = clock::now();
        const bool ok = target.restore(*bytes).ok();
        const auto end = clock::now();
        if (!bytes || !ok) return 1;
        size = bytes->size();
        taken.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        restored.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    const std::size_t values = 11000 * 4;
    std::printf(
        "| 1 000 scalars, 10 000 elements | %.0f us | %.0f us | %zu | %zu + %zu names | %+.1f %% | %+.1f %% |\n",
        median(taken), median(restored), size, values, names,
        100.0 * (double(size) - double(values)) / double(values),
        100.0 * (double(size) - double(values + names)) / double(values + names));
}
