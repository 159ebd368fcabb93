// A program of the fuzzers' generator run in slices of a statement budget,
// repeatably (fixed RND seed after RANDOMIZE, fixed DAT$ and CLK$, no files),
// with the caches in one of three configurations; shared by the snapshot
// slice test and the process that resumes a snapshot it took.
#ifndef YBASIC_TESTS_UNIT_SLICED_RUN_H
#define YBASIC_TESTS_UNIT_SLICED_RUN_H

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/bounded_run.h"

namespace yb_sliced_run {

using namespace yb_charspace;

// Most slices a run takes, and the statements in each.
constexpr int max_slices = 1500;
constexpr std::uint64_t slice_budget = 3;

// 0: both caches at their defaults, 1: the token cache only, 2: neither.
inline void configure_caches(yb_ybasic& engine, int caches) {
    if (caches == 0) return;
    engine.set_statement_cache_size(0);
    if (caches == 2) engine.set_token_cache_size(0);
}

class session {
public:
    session(const std::string& input, int caches) : engine_(&output_, &answers_, nullptr) {
        std::string text = input;
        const std::size_t nul = text.rfind('\0');
        if (nul != std::string::npos) {
            answers_.str(text.substr(nul + 1));
            text.resize(nul);
        }
        configure_caches(engine_, caches);
        engine_.array_limit = 1u << 16;
        engine_.set_file_access(false);
        engine_.add_apif("HOST", yb_bounded_run::host_access);
        engine_.add_apic("HOST$", yb_bounded_run::host_text, 1);
        engine_.add_apic("DAT$", yb_bounded_run::fixed_date, 1);
        engine_.add_apic("CLK$", yb_bounded_run::fixed_clock, 1);
        engine_.set_break_functor("RANDOMIZE", &seed_);
        engine_.set_statement_budget(slice_budget);
        try {
            engine_.load_text(text);
        } catch (const yb_err& error) {
            end_ = "load error " + std::to_string(error.code());
        }
    }

    // Runs one slice; false once the program has ended, failed or never loaded.
    bool slice() {
        if (!end_.empty()) return false;
        try {
            const StopCode stop = engine_.run();
            if (stop == ENDFILEEND || stop == ENDOPERATORDETECT || stop == NOLOADEND)
                end_ = "stop " + std::to_string(stop);
        } catch (const yb_err& error) {
            end_ = "error " + std::to_string(error.code());
        }
        return end_.empty();
    }
    // Slices until the end or `slices` more; the number run.
    int run(int slices) {
        int ran = 0;
        while (ran < slices && end_.empty()) {
            slice();
            ++ran;
        }
        return ran;
    }

    // What the run printed, how it ended and every variable, as text.
    std::string result() {
        std::vector<std::string> lines;
        engine_.scalars.for_each([&lines](yb_varone* v) { lines.push_back(std::string(v->c_str()) + "=" + show(v->value)); });
        engine_.arrays.for_each([&lines](yb_vararray* a) {
            std::string line = std::string(a->c_str()) + "(";
            for (unsigned d = 0; d < a->dims.length; ++d) line += std::to_string(a->dims.data[d]) + ",";
            for (std::uint32_t k = 0; k < a->elements->count; ++k) line += show(a->elements->slots[k]) + ";";
            lines.push_back(line);
        });
        std::sort(lines.begin(), lines.end());
        std::string text = output_.str() + "\n--- " + (end_.empty() ? "running" : end_) + "\n";
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    std::string printed() const { return output_.str(); }

    yb_ybasic& engine() { return engine_; }
    // Where INPUT reads on: part of the host's state, not the engine's.
    std::istringstream& answers() { return answers_; }

private:
    static std::string show(yb_var* value) {
        yb_number n;
        if (value_number(value, n)) return n.is_float ? std::to_string(number_to_float(n)) : std::to_string(n.i);
        const yb_str* s = static_cast<const yb_str*>(value);
        return "'" + std::string(s->text.data, s->chars()) + "'";
    }

    std::ostringstream output_;
    std::istringstream answers_;
    yb_bounded_run::bounded_engine engine_;
    yb_bounded_run::fixed_seed seed_;
    std::string end_;
};

}  // namespace yb_sliced_run

#endif
