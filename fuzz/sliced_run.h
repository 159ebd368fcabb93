// A program of the fuzzers' generator run in slices of a statement budget,
// repeatably (fixed RND seed after RANDOMIZE, fixed DAT$ and CLK$, no files),
// with the caches in one of three configurations; shared by the snapshot
// slice test, the process that resumes a snapshot it took, and the snapshot
// fuzz target.
#ifndef YBASIC_FUZZ_SLICED_RUN_H
#define YBASIC_FUZZ_SLICED_RUN_H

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
        engine_.scalars.for_each(
            [&lines](yb_varone* v) { lines.push_back(std::string(v->c_str()) + "=" + show(v->value)); });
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
    bool ended() const { return !end_.empty(); }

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

inline std::uint64_t mix_bits(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// The snapshot's checksum: the FNV-1a hash of every byte before it.
inline void seal(std::string& snapshot) {
    if (snapshot.size() < 8) return;
    const std::size_t body = snapshot.size() - 8;
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < body; ++i) h = (h ^ static_cast<unsigned char>(snapshot[i])) * 1099511628211ull;
    for (int i = 0; i < 8; ++i) snapshot[body + static_cast<std::size_t>(i)] = static_cast<char>(h >> (8 * i));
}

// Runs the input as a program for a few slices, takes a snapshot and, led by
// the input's hash, changes, cuts or keeps its bytes before a second engine
// with the same program (and the caches in another configuration) takes it
// up. A changed snapshot may be refused; a kept one must be taken up, and
// both engines must then run on alike. Empty when all held, else what failed.
inline std::string snapshot_round(const std::string& input) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : input) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = mix_bits(h);
    const int caches = static_cast<int>(h % 3);
    session first(input, caches);
    first.run(1 + static_cast<int>((h >> 8) % 12));
    std::string snapshot;
    try {
        snapshot = first.engine().snapshot();
    } catch (const yb_err& error) {
        return "snapshot refused with error " + std::to_string(error.code());
    }
    const std::string printed_before = first.printed();
    // A session stops at the program's end or error; the engine would run on.
    const bool comparable = !first.ended();
    std::istringstream& answers = first.answers();
    const std::streampos answered = answers.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);

    // Changes led by the hash: none, bytes replaced, a cut, a byte inserted;
    // the checksum is mostly made right again, so every field's reading is reached.
    const unsigned edits = static_cast<unsigned>((h >> 16) % 4);
    for (unsigned k = 0; k < edits && snapshot.size() > 20; ++k) {
        h = mix_bits(h + k + 1);
        const std::size_t at = 12 + static_cast<std::size_t>(h % (snapshot.size() - 20));
        switch ((h >> 40) % 4) {
            case 0: snapshot.resize(at); break;
            case 1: snapshot.insert(at, 1, static_cast<char>(h >> 24)); break;
            default: snapshot[at] = static_cast<char>(h >> 24); break;
        }
    }
    if (edits != 0 && (h >> 60) != 0) seal(snapshot);

    session second(input, (caches + 1) % 3);
    second.answers().rdbuf()->pubseekpos(answered, std::ios::in);
    second.answers().setstate(answers.rdstate());
    try {
        second.engine().restore(snapshot);
    } catch (const yb_err& error) {
        if (edits == 0) return "a snapshot as it was taken was refused with error " + std::to_string(error.code());
        return std::string();
    }
    first.run(30);
    second.run(30);
    if (edits == 0 && comparable) {
        const std::string expected = first.result();
        const std::string resumed = printed_before + second.result();
        if (resumed != expected) return "resumed:\n" + resumed + "\nexpected:\n" + expected;
    }
    return std::string();
}

}  // namespace yb_sliced_run

#endif
