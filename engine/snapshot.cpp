// Snapshots: the state a paused program's next run depends on, written as
// bytes another engine with the same programs loaded takes up again. The
// program text is never in a snapshot, only a hash of it: places are stream
// positions, which mean the same in the same text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/yb_engine.h"

namespace yb_charspace {

namespace {

constexpr char snapshot_magic[8] = {'Y', 'B', 'S', 'N', 'A', 'P', '\r', '\n'};
constexpr std::uint32_t snapshot_version = 1;
// Magic, version, and the checksum at the end.
constexpr std::size_t snapshot_frame = sizeof snapshot_magic + 4 + 8;

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

std::uint64_t fnv1a(const char* bytes, std::size_t count, std::uint64_t hash = fnv_offset) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * fnv_prime;
    return hash;
}

// A name's values: "%" ints, "$" strings, anything else floats.
std::int32_t type_of_name(yb_text_view name) {
    switch (type_suffix(name)) {
        case '%': return type_int;
        case '$': return type_string;
        default: return type_float;
    }
}

std::int32_t int_of(const yb_var* value) {
    if (value->number_class() == type_int) return static_cast<const yb_int*>(value)->value;
    std::int32_t n = 0;
    value->get_int(n);  // a bound int
    return n;
}

float float_of(const yb_var* value) {
    if (value->number_class() == type_float) return static_cast<const yb_float*>(value)->value;
    float n = 0.0f;
    value->get_float(n);  // a bound float
    return n;
}

std::uint32_t float_bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bits_float(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Little-endian fixed fields; counts and positions as LEB128 varints, the
// signed ones zigzag-coded.
class snapshot_writer {
public:
    std::string bytes;

    void byte(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void flag(bool value) { byte(value ? 1 : 0); }
    void fixed32(std::uint32_t value) {
        char b[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                     static_cast<char>(value >> 24)};
        bytes.append(b, 4);
    }
    void fixed64(std::uint64_t value) {
        fixed32(static_cast<std::uint32_t>(value));
        fixed32(static_cast<std::uint32_t>(value >> 32));
    }
    void count(std::uint64_t value) {
        while (value >= 0x80) {
            byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        byte(static_cast<std::uint8_t>(value));
    }
    void signed_count(std::int64_t value) {
        const std::uint64_t u = static_cast<std::uint64_t>(value);
        count((u << 1) ^ (value < 0 ? ~std::uint64_t(0) : 0));
    }
    void text(const char* data, std::size_t length) {
        count(length);
        bytes.append(data, length);
    }
    // Names in sorted order, each as the bytes it shares with the one
    // before and the rest: "V1", "V10" and "V100" take a byte or two each.
    void name(const yb_type_name& name, std::string_view& previous) {
        const std::string_view whole(name.c_str(), name.length != 0 ? name.length - 1 : 0);
        const std::size_t most = std::min(whole.size(), previous.size());
        std::size_t shared = 0;
        while (shared < most && whole[shared] == previous[shared]) ++shared;
        count(shared);
        text(whole.data() + shared, whole.size() - shared);
        previous = whole;
    }
    // A value of a known type; a slot without one (a name of no characters) as 0 or "".
    void value(const yb_var* value, std::int32_t type) {
        if (value == nullptr) {
            if (type == type_string)
                count(0);
            else
                fixed32(0);
            return;
        }
        switch (type) {
            case type_int: fixed32(static_cast<std::uint32_t>(int_of(value))); break;
            case type_float: fixed32(float_bits(float_of(value))); break;
            default: {
                const yb_str* s = static_cast<const yb_str*>(value);
                text(s->text.data, s->chars());
            }
        }
    }
    // A value with its type before it.
    void typed_value(const yb_var* value) {
        const std::int32_t type = value->type_code();
        byte(static_cast<std::uint8_t>(type));
        this->value(value, type);
    }
};

// Every read checks the bytes left: a snapshot cut short or mangled is error 110.
class snapshot_reader {
public:
    snapshot_reader(const char* data, std::size_t size)
        : at_(reinterpret_cast<const unsigned char*>(data)), end_(at_ + size) {}

    [[noreturn]] static void corrupt() { throw_error(err_snapshot_corrupt); }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }
    bool ended() const { return at_ == end_; }

    std::uint8_t byte() {
        if (at_ == end_) corrupt();
        return *at_++;
    }
    bool flag() {
        const std::uint8_t b = byte();
        if (b > 1) corrupt();
        return b == 1;
    }
    std::uint32_t fixed32() {
        if (left() < 4) corrupt();
        const std::uint32_t value = std::uint32_t(at_[0]) | std::uint32_t(at_[1]) << 8 |
                                    std::uint32_t(at_[2]) << 16 | std::uint32_t(at_[3]) << 24;
        at_ += 4;
        return value;
    }
    std::uint64_t fixed64() {
        const std::uint64_t low = fixed32();
        return low | std::uint64_t(fixed32()) << 32;
    }
    std::uint64_t count() {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t b = byte();
            // The tenth byte holds bit 63 alone.
            if (shift == 63 && b > 1) corrupt();
            value |= std::uint64_t(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return value;
        }
    }
    std::int64_t signed_count() {
        const std::uint64_t u = count();
        const std::uint64_t magnitude = u >> 1;
        return (u & 1) != 0 ? -static_cast<std::int64_t>(magnitude) - 1 : static_cast<std::int64_t>(magnitude);
    }
    // A count no larger than `most`.
    std::uint64_t bounded(std::uint64_t most) {
        const std::uint64_t value = count();
        if (value > most) corrupt();
        return value;
    }
    // A count of items of at least `least` bytes each, which the bytes left must be able to hold.
    std::uint64_t items(std::size_t least) { return bounded(left() / least); }
    std::int64_t signed_in(std::int64_t lowest, std::int64_t highest) {
        const std::int64_t value = signed_count();
        if (value < lowest || value > highest) corrupt();
        return value;
    }
    const char* bytes(std::size_t count) {
        if (left() < count) corrupt();
        const char* start = reinterpret_cast<const char*>(at_);
        at_ += count;
        return start;
    }
    std::string_view text() {
        const std::size_t length = static_cast<std::size_t>(items(1));
        return {bytes(length), length};
    }
    // A variable's or a loop's name, coded as the writer's name codes it:
    // 1 to 4095 bytes (a program may make one that holds a NUL).
    std::string_view name(std::string& previous) {
        const std::size_t shared = static_cast<std::size_t>(bounded(previous.size()));
        const std::string_view rest = text();
        previous.resize(shared);
        previous.append(rest);
        if (previous.empty() || previous.size() > max_text_chars) corrupt();
        return previous;
    }

private:
    const unsigned char* at_;
    const unsigned char* end_;
};

// A name's text with its NUL, as the tables key it.
class keyed_name {
public:
    explicit keyed_name(std::string_view name) : text_(name) {}
    yb_text_view view() const { return {text_.c_str(), static_cast<std::uint32_t>(text_.size() + 1)}; }

private:
    std::string text_;
};

// A value of a known type from the snapshot, or, while checking, nothing.
yb_value_ptr read_value(snapshot_reader& in, std::int32_t type, bool apply) {
    switch (type) {
        case type_int: {
            const std::uint32_t bits = in.fixed32();
            return apply ? make_int(static_cast<std::int32_t>(bits)) : nullptr;
        }
        case type_float: {
            const std::uint32_t bits = in.fixed32();
            return apply ? make_float(bits_float(bits)) : nullptr;
        }
        case type_string: {
            const std::string_view text = in.text();
            if (!apply) return nullptr;
            if (text.size() >= UINT32_MAX) snapshot_reader::corrupt();
            const std::string with_nul = std::string(text) + '\0';
            return make_str(static_cast<std::uint32_t>(with_nul.size()), with_nul.data());
        }
        default: snapshot_reader::corrupt();
    }
}

// Puts a number or text into a slot that holds a value of the type.
void read_into_slot(snapshot_reader& in, yb_var** slot, std::int32_t type, bool apply) {
    if (type != type_string) {
        const std::uint32_t bits = in.fixed32();
        if (!apply) return;
        if (type == type_int)
            static_cast<yb_int*>(*slot)->value = static_cast<std::int32_t>(bits);
        else
            static_cast<yb_float*>(*slot)->value = bits_float(bits);
        return;
    }
    yb_value_ptr value = read_value(in, type_string, apply);
    if (!apply) return;
    release_slot(slot);
    store_value(slot, std::move(value));
}

}  // namespace

// --- the loaded programs a snapshot belongs to ------------------------------------

namespace {

// The length and hash of a program's text from where it was loaded to its
// end, read through its buffer; the stream is put back as it stood.
struct program_print {
    std::uint64_t length = 0;
    std::uint64_t hash = fnv_offset;
};

program_print print_of(std::istream& stream, std::streampos start) {
    program_print print;
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) throw_error(err_read_input);
    const std::ios::iostate state = stream.rdstate();
    const std::streampos here = on_buffer(stream, std::streampos(-1),
                                          [&] { return buffer->pubseekoff(0, std::ios::cur, std::ios::in); });
    bool read = on_buffer(stream, false, [&] { return buffer->pubseekpos(start, std::ios::in) == start; });
    char chunk[4096];
    while (read) {
        const std::streamsize got = on_buffer(stream, std::streamsize(-1),
                                              [&] { return buffer->sgetn(chunk, sizeof chunk); });
        if (got < 0) read = false;
        if (got <= 0) break;
        print.hash = fnv1a(chunk, static_cast<std::size_t>(got), print.hash);
        print.length += static_cast<std::uint64_t>(got);
    }
    if (here != std::streampos(-1))
        on_buffer(stream, false, [&] { return buffer->pubseekpos(here, std::ios::in) == here; });
    stream.clear(state);
    if (!read) throw_error(err_read_input);
    return print;
}

}  // namespace

namespace {

// The table's entries in name order, so that a snapshot's names code short
// and one state always gives the same bytes.
template <class T>
std::vector<T*> in_name_order(mhashtable<T>& table) {
    std::vector<T*> sorted;
    table.for_each([&sorted](T* entry) { sorted.push_back(entry); });
    std::sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) {
        return std::string_view(a->c_str(), a->length - 1) < std::string_view(b->c_str(), b->length - 1);
    });
    return sorted;
}

}  // namespace

std::string yb_ybasic::snapshot() {
    yb_busy_guard busy(*this);
    bool files_open = false;
    files.for_each([&files_open](yb_file_base*) { files_open = true; });
    if (files_open) throw_error(err_snapshot_files_open);
    // A statement a stop left half done goes on from a place the format does not hold.
    if (paused.holding_inside()) throw_error(err_snapshot_inside_statement);

    snapshot_writer out;
    out.bytes.append(snapshot_magic, sizeof snapshot_magic);
    out.fixed32(snapshot_version);

    // The programs, in the order they were loaded.
    out.count(call_in_.programs.size());
    for (const yb_loaded_program& program : call_in_.programs) {
        const program_print print = print_of(*program.stream, program.start);
        out.flag(program.complete);
        out.count(print.length);
        out.fixed64(print.hash);
    }
    const auto stream_index = [this](const std::istream* stream) -> std::int64_t {
        if (stream == nullptr) return -1;
        for (std::size_t i = 0; i < call_in_.programs.size(); ++i)
            if (call_in_.programs[i].stream == stream) return static_cast<std::int64_t>(i);
        throw_error(err_snapshot_mismatch);  // a stream the engine did not load
    };
    // A place in no stream is written as the one detached reader it stands for.
    const auto place = [&](const yb_istream& reader, std::streampos position) {
        const bool none = reader.stream == nullptr;
        out.signed_count(stream_index(reader.stream));
        out.signed_count(reader.mode);
        out.signed_count(none ? 0 : std::streamoff(reader.start_position));
        out.signed_count(none ? 0 : std::streamoff(position));
    };
    const auto frame = [&](const yb_host_frame& f) {
        place(f.outer.reader_state, f.outer.position);
        out.count(f.gosub_floor);
        out.signed_count(f.stop_code);
        out.flag(f.end_detected != 0);
        out.flag(f.break_before_taken);
    };

    // The run state and where the program stands.
    out.signed_count(stop_code);
    out.flag(end_detected != 0);
    out.flag(run_.break_before_taken);
    out.flag(call_in_.programs_discarded);
    out.flag(step_mode != 0);
    out.signed_count(current_operator != nullptr ? current_operator - operators : -1);
    yb_istream& reader = program_context.reader;
    place(reader, reader.stream != nullptr ? reader.position_or_end() : std::streampos(0));
    out.signed_count(std::streamoff(stop_position));
    out.fixed32(random_.state());
    out.count(operator_count);
    for (int i = 0; i < operator_count; ++i)
        out.byte(static_cast<std::uint8_t>((operators[i].break_before != 0 ? 1 : 0) |
                                           (operators[i].break_after != 0 ? 2 : 0)));
    const bool data = data_text != nullptr && data_context.reader.stream == data_text.get();
    out.flag(data);
    if (data) out.signed_count(std::streamoff(data_context.token_start));

    // Variables and arrays, each value by its name's type.
    const std::vector<yb_varone*> scalar_list = in_name_order(scalars);
    out.count(scalar_list.size());
    std::string_view previous;
    for (const yb_varone* v : scalar_list) {
        out.name(*v, previous);
        out.value(v->value, type_of_name(v->view()));
    }
    const std::vector<yb_vararray*> array_list = in_name_order(arrays);
    out.count(array_list.size());
    previous = {};
    for (const yb_vararray* a : array_list) {
        out.name(*a, previous);
        out.count(a->dims.length);
        for (unsigned d = 0; d < a->dims.length; ++d) out.count(a->dims.data[d]);
        out.count(a->selected);
        const std::int32_t type = type_of_name(a->view());
        const std::uint32_t total = a->elements != nullptr ? a->elements->count : 0;
        out.bytes.reserve(out.bytes.size() + std::size_t(total) * 4);
        for (std::uint32_t k = 0; k < total; ++k) out.value(a->elements->slots[k], type);
    }

    // FOR, GOSUB and the host's calls.
    const std::vector<yb_forfor*> loop_list = in_name_order(for_loops);
    out.count(loop_list.size());
    previous = {};
    for (const yb_forfor* loop : loop_list) {
        out.name(*loop, previous);
        out.signed_count(std::streamoff(loop->position));
        out.count(loop->call_depth);
        out.typed_value(loop->limit.get());
        out.typed_value(loop->step.get());
    }
    out.count(gosub_stack.count);
    // From the oldest record: the stack's first node is its top.
    auto* node = gosub_stack.first != nullptr ? gosub_stack.first->prev : nullptr;
    for (unsigned k = 0; k < gosub_stack.count; ++k, node = node->prev)
        place(node->value.reader_state, node->value.position);
    out.count(call_in_.host_frames.size());
    for (const yb_host_frame& f : call_in_.host_frames) frame(f);
    out.flag(call_in_.resume.has_value());
    if (call_in_.resume) frame(*call_in_.resume);

    out.fixed64(fnv1a(out.bytes.data(), out.bytes.size()));
    return std::move(out.bytes);
}

// --- taking a snapshot up ----------------------------------------------------------

void yb_ybasic::restore(std::string_view bytes) {
    yb_busy_guard busy(*this);
    const yb_meter_scope charged = metered();
    if (bytes.size() < snapshot_frame || std::memcmp(bytes.data(), snapshot_magic, sizeof snapshot_magic) != 0)
        throw_error(err_snapshot_corrupt);
    const std::size_t body_end = bytes.size() - 8;
    snapshot_reader checksum(bytes.data() + body_end, 8);
    if (checksum.fixed64() != fnv1a(bytes.data(), body_end)) throw_error(err_snapshot_corrupt);
    snapshot_reader version(bytes.data() + sizeof snapshot_magic, 4);
    if (version.fixed32() != snapshot_version) throw_error(err_snapshot_corrupt);

    const char* body = bytes.data() + sizeof snapshot_magic + 4;
    const std::size_t size = body_end - sizeof snapshot_magic - 4;
    // Checked whole first, so that a snapshot refused changes nothing.
    take_up_snapshot(body, size, false);
    try {
        take_up_snapshot(body, size, true);
    } catch (...) {
        // Out of the memory budget halfway: what was taken up goes, as STOP discards it.
        discard_program_state(true);
        drop_run_records();
        throw;
    }
}

void yb_ybasic::take_up_snapshot(const char* body, std::size_t size, bool apply) {
    snapshot_reader in(body, size);

    // The same programs, in the same order.
    const std::uint64_t programs = in.count();
    if (programs != call_in_.programs.size()) throw_error(err_snapshot_mismatch);
    std::vector<std::int64_t> ends(call_in_.programs.size());
    for (std::size_t i = 0; i < call_in_.programs.size(); ++i) {
        const bool complete = in.flag();
        const std::uint64_t length = in.count();
        const std::uint64_t hash = in.fixed64();
        const yb_loaded_program& program = call_in_.programs[i];
        if (!apply) {
            const program_print print = print_of(*program.stream, program.start);
            if (complete != program.complete || length != print.length || hash != print.hash)
                throw_error(err_snapshot_mismatch);
        }
        ends[i] = std::streamoff(program.start) + static_cast<std::int64_t>(length);
    }
    const auto place = [&](yb_istream& reader, std::streampos& position) {
        const std::int64_t index = in.signed_in(-1, static_cast<std::int64_t>(call_in_.programs.size()) - 1);
        const std::int64_t mode = in.signed_in(0, 7);
        const std::int64_t end = index >= 0 ? ends[static_cast<std::size_t>(index)] : 0;
        const std::int64_t start = in.signed_in(-1, end);
        const std::int64_t at = in.signed_in(-1, end);
        if (!apply) return;
        reader.share_stream(yb_istream());
        reader.stream = index >= 0 ? call_in_.programs[static_cast<std::size_t>(index)].stream : nullptr;
        reader.mode = static_cast<std::int32_t>(mode);
        reader.start_position = std::streampos(start);
        position = std::streampos(at);
    };
    const auto stop = [&] { return static_cast<std::int32_t>(in.signed_in(0, RETURNEND)); };
    const auto frame = [&](yb_host_frame& f, unsigned most_floor) {
        place(f.outer.reader_state, f.outer.position);
        f.gosub_floor = static_cast<unsigned>(in.bounded(most_floor));
        f.stop_code = stop();
        f.end_detected = in.flag() ? 1 : 0;
        f.break_before_taken = in.flag();
    };

    // The run state, kept aside until the tables are built.
    const std::int32_t saved_stop = stop();
    const bool saved_end = in.flag();
    const bool saved_break_taken = in.flag();
    const bool saved_discarded = in.flag();
    const bool saved_step = in.flag();
    const std::int64_t saved_operator = in.signed_in(-1, operator_count - 1);
    yb_istream saved_reader;
    std::streampos saved_position = std::streampos(0);
    place(saved_reader, saved_position);
    const std::int64_t saved_stop_position = in.signed_count();
    const std::uint32_t saved_random = in.fixed32();
    if (in.count() != std::uint64_t(operator_count)) snapshot_reader::corrupt();
    std::uint8_t breaks[operator_count];
    for (std::uint8_t& b : breaks)
        if ((b = in.byte()) > 3) snapshot_reader::corrupt();
    const bool saved_data = in.flag();
    const std::int64_t saved_data_start = saved_data ? in.signed_count() : 0;
    if (!apply && saved_data && data_text != nullptr &&
        (saved_data_start < 0 ||
         saved_data_start > std::streamoff(data_text->rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out))))
        snapshot_reader::corrupt();

    if (apply) {
        // The program state goes, as reset would take it, but the programs stay loaded.
        close_files();
        call_in_.bindings.clear();
        token_cache_.empty();
        statement_cache_.empty();
        for_loops.clear();
        gosub_stack.clear();
        scalars.clear();
        arrays.clear();
        for (yb_parse_context* context : {&program_context, &input_context, &file_input_context, &data_context}) {
            context->found_scalar = nullptr;
            context->found_array = nullptr;
        }
        call_in_.host_frames.clear();
        call_in_.resume.reset();
        fault_ = {};
        program_context.fault_token = -1;
        if (saved_discarded) {
            labels.clear();
            data_text.reset();
            credit_cost(limits_.data_text_charge);
            limits_.data_text_charge = 0;
            data_context.reader.set_input_stream(nullptr);
            call_in_.programs_discarded = !call_in_.programs.empty();
        } else if (call_in_.programs_discarded) {
            read_programs_again();
        }
    }

    // Variables and arrays.
    std::string previous;
    const std::uint64_t scalar_count = in.items(2);
    for (std::uint64_t k = 0; k < scalar_count; ++k) {
        const keyed_name name(in.name(previous));
        const std::int32_t type = type_of_name(name.view());
        if (!apply) {
            read_into_slot(in, nullptr, type, false);
            continue;
        }
        auto scalar = std::make_unique<yb_varone>(name.view());
        read_into_slot(in, &scalar->value, type, true);
        scalars.replace(std::move(scalar));
    }
    previous.clear();
    const std::uint64_t array_count = in.items(2);
    for (std::uint64_t k = 0; k < array_count; ++k) {
        const keyed_name name(in.name(previous));
        const std::int32_t type = type_of_name(name.view());
        const std::uint32_t dimensions = static_cast<std::uint32_t>(in.count());
        if (dimensions == 0 || dimensions > 20) snapshot_reader::corrupt();
        std::uint32_t sizes[20];
        std::uint64_t total = 1;
        for (std::uint32_t d = 0; d < dimensions; ++d) {
            const std::uint64_t n = in.count();
            if (n == 0 || n > INT32_MAX) snapshot_reader::corrupt();
            sizes[d] = static_cast<std::uint32_t>(n);
            total *= n;
            if (total > array_limit) throw_error(err_dimension_too_big);
        }
        const std::uint32_t selected = static_cast<std::uint32_t>(in.bounded(total - 1));
        // Every element takes at least a byte, a number four.
        if (total > in.left() / (type == type_string ? 1 : 4)) snapshot_reader::corrupt();
        if (!apply) {
            for (std::uint64_t e = 0; e < total; ++e) read_into_slot(in, nullptr, type, false);
            continue;
        }
        yb_index_vector dims(sizes, dimensions);
        auto array = std::make_unique<yb_vararray>(name.view(), dims, array_limit);
        array->selected = selected;
        yb_var** slots = array->elements->slots.get();
        for (std::uint64_t e = 0; e < total; ++e) read_into_slot(in, &slots[e], type, true);
        arrays.replace(std::move(array));
    }

    // FOR records: a place in the stream being read, a limit and a number step.
    previous.clear();
    const std::uint64_t loop_count = in.items(2);
    for (std::uint64_t k = 0; k < loop_count; ++k) {
        const keyed_name key(in.name(previous));
        const std::int64_t position = in.signed_in(-1, INT64_MAX);
        const std::uint32_t depth = static_cast<std::uint32_t>(in.bounded(UINT32_MAX));
        const std::int32_t limit_type = in.byte();
        yb_value_guard limit(read_value(in, limit_type, apply));
        const std::int32_t step_type = in.byte();
        if (step_type == type_string) snapshot_reader::corrupt();
        yb_value_guard step(read_value(in, step_type, apply));
        if (!apply) continue;
        auto loop = std::make_unique<yb_forfor>(key.view(), std::streampos(position), limit, step);
        loop->call_depth = depth;
        for_loops.replace(std::move(loop));
    }
    // The GOSUB records from the oldest, then the routines the host called.
    const std::uint64_t returns = in.items(4);
    for (std::uint64_t k = 0; k < returns; ++k) {
        yb_data_for_jump back;
        place(back.reader_state, back.position);
        if (apply) gosub_stack.push(back);
    }
    const std::uint64_t frames = in.items(8);
    unsigned floor = 0;
    for (std::uint64_t k = 0; k < frames; ++k) {
        yb_host_frame f;
        frame(f, static_cast<unsigned>(returns));
        // Each routine was called over the records of the one before.
        if (f.gosub_floor < floor) snapshot_reader::corrupt();
        floor = f.gosub_floor;
        if (apply) call_in_.host_frames.push_back(f);
    }
    if (in.flag()) {
        yb_host_frame f;
        frame(f, static_cast<unsigned>(returns));
        if (apply) call_in_.resume = f;
    }
    if (!in.ended()) snapshot_reader::corrupt();
    if (!apply) return;

    // The run state and the place the next run goes on from.
    stop_code = saved_stop;
    end_detected = saved_end ? 1 : 0;
    run_.break_before_taken = saved_break_taken;
    step_mode = saved_step ? 1 : 0;
    current_operator = saved_operator >= 0 ? &operators[saved_operator] : nullptr;
    for (int i = 0; i < operator_count; ++i) {
        operators[i].break_before = breaks[i] & 1;
        operators[i].break_after = (breaks[i] >> 1) & 1;
    }
    random_.seed(saved_random);
    program_context.reader.set_input_stream(saved_reader.stream);
    if (saved_reader.stream != nullptr) {
        program_context.reader.share_stream(saved_reader);
        program_context.seek_to(saved_position);
    }
    stop_position = std::streampos(saved_stop_position);
    if (saved_data && data_text != nullptr && data_context.reader.stream == data_text.get()) {
        data_context.seek_to(std::streampos(saved_data_start));
        // The item READ takes next, read again. A DATA text whose item
        // cannot be read (a load that failed there) fails here as it failed
        // when it was read first: READ then finds what that left.
        try {
            data_context.get_token();
        } catch (const yb_err&) {
        }
    }
    set_host_return_floor();
}

}  // namespace yb_charspace
