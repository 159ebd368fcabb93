// Saved program places: a jump record (stream and position), the label record
// derived from it, and the FOR loop record derived from the label.
#ifndef YBASIC_STATEMENTS_YB_JUMP_RECORDS_H
#define YBASIC_STATEMENTS_YB_JUMP_RECORDS_H

#include <cstdint>
#include <ios>
#include <memory>

#include "../storage/yb_containers.h"
#include "../storage/yb_name_table.h"
#include "../streams/yb_streams.h"

namespace yb_charspace {

class yb_value_guard;
class yb_var;
class yb_varbase;

// A place to resume reading: the reader's mode, start position and stream
// (null: stay in the stream being read) and the position within it.
class yb_data_for_jump {
public:
    yb_istream reader_state;
    std::streampos position = std::streampos(0);

    yb_data_for_jump() = default;
    yb_data_for_jump(const yb_data_for_jump&) = default;
    yb_data_for_jump& operator=(const yb_data_for_jump&) = default;
    virtual ~yb_data_for_jump();
};

// A label: its text (a line number's digits or a name without ":"), the
// loaded stream it belongs to, and the position just before the line end
// that precedes its line.
// Labels and FOR records are charged to the memory meter.
class yb_label : public yb_data_for_jump, public yb_type_name, public yb_metered {
public:
    // Right after the label token: where a routine the host calls starts,
    // with the line end and the label before it passed over.
    std::streampos body = std::streampos(-1);

    yb_label(yb_text_view name, const yb_istream& reader, std::streampos position);
    ~yb_label() override;
};

// A jump's change of stream: reading goes on in the stream the place
// belongs to (a place in the stream being read names none). The handlers
// then seek to the place; a compiled jump leaves the seek to the token its
// chain ends at.
inline void enter_stream_of(yb_istream& reader, const yb_data_for_jump& place) {
    if (place.reader_state.stream != nullptr) reader.share_stream(place.reader_state);
}

// The return places of GOSUB, the latest on top.
using yb_gosub_stack = mstack<yb_data_for_jump, unsigned>;
// What GOSUB does to the stack: the place `resume` of the reader's stream
// pushed; false, with nothing pushed, when the stack holds `limit` places
// already (0: no limit). Out of memory, the stack stays as it was.
bool push_return_place(yb_gosub_stack& stack, std::int32_t limit, const yb_istream& reader, std::streampos resume);
// What RETURN does to the stack and the reader: reading goes on in the
// stream of the place on top, which is popped; its position, for the seek.
std::streampos pop_return_place(yb_gosub_stack& stack, yb_istream& reader);

// An active FOR loop, keyed by the counter's key text. `position` is the start
// of the first token after the FOR header; the jump back stays in the stream.
class yb_forfor final : public yb_label {
public:
    std::unique_ptr<yb_var> limit;
    std::unique_ptr<yb_var> step;
    std::int32_t relation;  // ">=" for a negative step, "<=" otherwise
    // How many host calls were open when the loop was entered last: a failed
    // call drops the loops entered inside it.
    std::uint32_t call_depth = 0;

    // Both take the limit and step from their guards once nothing can fail: a
    // step that cannot be compared leaves them there (and the record as it was).
    yb_forfor(yb_text_view key, std::streampos position, yb_value_guard& limit, yb_value_guard& step);
    // The loop's new limit and step, for its next entry.
    void restart(yb_value_guard& limit, yb_value_guard& step);
    // What entering the loop does to its record: NEXT jumps back to `at`
    // while the counter stays within the limit by the step's direction, and
    // the loop belongs to the `calls` host calls open now.
    void enter(std::streampos at, bool step_negative, std::uint32_t calls);
    // The relation the counter keeps with the limit while the loop goes on.
    static std::int32_t relation_for(bool step_negative);
    yb_forfor(const yb_forfor&) = delete;
    yb_forfor& operator=(const yb_forfor&) = delete;
    ~yb_forfor() override;
};

// Adds the record's step to the counter's value, which keeps its class.
void increment_counter(yb_forfor& record, yb_var** slot);

// The loop NEXT found last by a scalar counter, kept while the loop records
// have not changed since (their table's generation), so that a loop's NEXT
// looks its record up once. A NEXT run from its compiled record leaves it
// as the handler does.
class yb_next_memo {
public:
    // The loop kept for this counter in this generation; null otherwise.
    yb_forfor* loop_of(const yb_varbase* counter, std::uint64_t generation) const {
        return counter == counter_ && generation == generation_ ? loop_ : nullptr;
    }
    void keep(const yb_varbase* counter, yb_forfor* loop, std::uint64_t generation) {
        counter_ = counter;
        loop_ = loop;
        generation_ = generation;
    }

private:
    const yb_varbase* counter_ = nullptr;
    yb_forfor* loop_ = nullptr;
    std::uint64_t generation_ = 0;
};

// The FOR loop records by the counter's key text, with the loop a scalar
// counter's NEXT found last (both NEXT paths read it and leave it).
class yb_loop_table final : public mhashtable<yb_forfor> {
public:
    using mhashtable<yb_forfor>::mhashtable;
    // The loop remembered for this scalar counter while no record has come
    // or gone since; null otherwise.
    yb_forfor* remembered(const yb_varbase* counter) const { return next_memo_.loop_of(counter, generation); }
    void remember(const yb_varbase* counter, yb_forfor* loop) { next_memo_.keep(counter, loop, generation); }
    // Destroys every record and forgets the loop remembered.
    void clear() {
        mhashtable<yb_forfor>::clear();
        next_memo_ = {};
    }

private:
    yb_next_memo next_memo_;
};

}  // namespace yb_charspace

#endif
