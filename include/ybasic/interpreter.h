// ybasic::interpreter: the narrow, stable host interface of ybasic. One handle
// owns one engine behind a pointer; every result comes back as a value (an
// outcome, a bool, an optional), never as an exception of the library's. The
// header includes no other header of ybasic and no <iostream>, leaves no macro
// defined, and compiles with -fno-rtti and -fno-exceptions. Its ABI changes
// only with the major version (and the shared library's SONAME).
//
// The full interface of the engine (namespace yb_charspace, <ybasic/ybasic.h>)
// stays available beside it; see docs/embedding.md for its stability rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(_WIN32) && defined(YBASIC_SHARED_LIBRARY)
#define YBASIC_API __declspec(dllexport)
#elif defined(_WIN32) && defined(YBASIC_SHARED)
#define YBASIC_API __declspec(dllimport)
#elif defined(__GNUC__)
#define YBASIC_API __attribute__((visibility("default")))
#else
#define YBASIC_API
#endif

namespace ybasic {

// Why run or call returned (the names are the texts the console prints).
enum stop : int {
    ENDFILEEND = 1,       // the program text ended
    ENDOPERATORDETECT,    // an END statement was executed
    EOLEND,               // a line end was reached in step mode
    BREAKPOINTEND,        // a breakpoint character "@" was met
    NOLOADEND,            // nothing is loaded
    BREAKBEFOREOPERATOR,  // a statement with a break before is about to run
    BREAKAFTEROPERATOR,   // a statement with a break after has run
    INTERRUPTEND,         // request_stop or the statement budget stopped the run
    RETURNEND             // the subroutine started by call returned to the host
};

// The type codes for_each_variable and args::type give.
enum value_type : int { FLOAT_TYPE = 0, INT_TYPE = 1, STRING_TYPE = 2, NO_VALUE = 3 };

// A callable the interpreter keeps or calls back: made from a lambda, a
// function pointer, a std::function or any copyable object callable with the
// signature's arguments, as a std::function is. One that tests false as it is
// made (nullptr, a null pointer, an empty std::function) is empty. The
// header's own, so that a host does not compile <functional> for it.
template <class Signature>
class callback;

// A callable that may be made empty and tells so: a pointer, or an object that
// converts to bool only explicitly (a std::function). A lambda converts to a
// function pointer and is never empty.
template <class F>
inline constexpr bool can_be_empty_v = std::is_pointer_v<F> || std::is_member_pointer_v<F> ||
                                       (std::is_class_v<F> && std::is_constructible_v<bool, const F&> &&
                                        !std::is_convertible_v<const F&, bool>);

template <class R, class... Args>
class callback<R(Args...)> {
public:
    callback() noexcept = default;
    callback(std::nullptr_t) noexcept {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, callback> && !std::is_member_pointer_v<D> &&
                                       std::is_copy_constructible_v<D> && std::is_invocable_r_v<R, D&, Args...>>>
    callback(F&& function) {
        if constexpr (can_be_empty_v<D>) {
            if (!static_cast<bool>(function)) return;
        }
        if constexpr (is_local<D>) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(function));
        } else {
            ::new (static_cast<void*>(storage_)) D*(new D(std::forward<F>(function)));
        }
        operations_ = &operations_of<D>;
    }
    callback(const callback& other) : operations_(other.operations_) {
        if (operations_ != nullptr) operations_->copy(other.storage_, storage_);
    }
    callback(callback&& other) noexcept : operations_(other.operations_) {
        if (operations_ != nullptr) operations_->relocate(other.storage_, storage_);
        other.operations_ = nullptr;
    }
    callback& operator=(const callback& other) {
        if (this != &other) *this = callback(other);
        return *this;
    }
    callback& operator=(callback&& other) noexcept {
        if (this != &other) {
            clear();
            operations_ = other.operations_;
            if (operations_ != nullptr) operations_->relocate(other.storage_, storage_);
            other.operations_ = nullptr;
        }
        return *this;
    }
    ~callback() { clear(); }

    explicit operator bool() const noexcept { return operations_ != nullptr; }
    // Calls the callable; an empty callback must not be called.
    R operator()(Args... arguments) const { return operations_->call(storage_, std::forward<Args>(arguments)...); }

private:
    struct operations {
        R (*call)(void* storage, Args&&... arguments);
        void (*copy)(const void* from, void* to);
        void (*relocate)(void* from, void* to) noexcept;  // moves into `to`, then destroys `from`
        void (*destroy)(void* storage) noexcept;
    };
    // A small callable (a lambda holding a pointer or two, a function
    // pointer) lives inside the callback; a larger one on the heap.
    static constexpr std::size_t local_size = 2 * sizeof(void*);
    template <class D>
    static constexpr bool is_local = sizeof(D) <= local_size &&
                                     alignof(D) <= alignof(void*) && std::is_nothrow_move_constructible_v<D>;
    template <class D>
    static D* target(void* storage) {
        if constexpr (is_local<D>)
            return std::launder(static_cast<D*>(storage));
        else
            return *std::launder(static_cast<D**>(storage));
    }
    template <class D>
    static R call_of(void* storage, Args&&... arguments) {
        if constexpr (std::is_void_v<R>)
            (*target<D>(storage))(std::forward<Args>(arguments)...);
        else
            return (*target<D>(storage))(std::forward<Args>(arguments)...);
    }
    template <class D>
    static void copy_of(const void* from, void* to) {
        const D& source = *target<D>(const_cast<void*>(from));
        if constexpr (is_local<D>)
            ::new (to) D(source);
        else
            ::new (to) D*(new D(source));
    }
    template <class D>
    static void relocate_of(void* from, void* to) noexcept {
        if constexpr (is_local<D>) {
            ::new (to) D(std::move(*target<D>(from)));
            target<D>(from)->~D();
        } else {
            ::new (to) D*(target<D>(from));
        }
    }
    template <class D>
    static void destroy_of(void* storage) noexcept {
        if constexpr (is_local<D>)
            target<D>(storage)->~D();
        else
            delete target<D>(storage);
    }
    template <class D>
    static constexpr operations operations_of{&call_of<D>, &copy_of<D>, &relocate_of<D>, &destroy_of<D>};

    void clear() noexcept {
        if (operations_ != nullptr) operations_->destroy(storage_);
        operations_ = nullptr;
    }

    // Mutable as a std::function's target is: a const callback calls it as it is.
    alignas(void*) mutable unsigned char storage_[local_size];
    const operations* operations_ = nullptr;
};

class interpreter;

// What load_text, load_file, run and call came to. After an error ok() is
// false, error_code() and message() say what failed and program(), line()
// and column() where (line and column count from 1; the column in bytes, at
// the token the error is about). After a stop ok() is true and stop_code()
// says why; line and column then tell where the program stands after the
// debugging stops (EOLEND, BREAKPOINTEND, BREAKBEFOREOPERATOR and
// BREAKAFTEROPERATOR) and are 0 after the others. A load that succeeded has
// stop code 0 and an empty message.
class YBASIC_API outcome {
public:
    outcome() = default;

    bool ok() const { return error_code_ == 0; }
    int stop_code() const { return stop_code_; }
    // 0 when ok.
    int error_code() const { return error_code_; }
    // The error's message ("Divide by zero"), or the stop code's name
    // ("ENDFILEEND"); a static text, or the outcome's own copy of the text a
    // host function gave args::fail.
    std::string_view message() const { return host_message_.empty() ? message_ : std::string_view(host_message_); }
    // The name the program was loaded under (load_file: its path); may be empty.
    std::string_view program() const { return program_; }
    int line() const { return line_; }
    int column() const { return column_; }
    // "NAME:LINE:COLUMN: MESSAGE"; without a name "LINE:COLUMN: MESSAGE",
    // and the message alone where there is no line.
    std::string describe() const;

    // --- what a host logs about a run ---
    // A host gets how many statements the run or call started (the one that
    // failed included; 0 for a load and for a call refused before its routine began).
    std::uint64_t statements() const { return statements_; }

private:
    friend class interpreter;

    int stop_code_ = 0;
    int error_code_ = 0;
    int line_ = 0;
    int column_ = 0;
    std::string_view message_;
    std::string program_;
    std::uint64_t statements_ = 0;
    std::string host_message_;  // args::fail's text; empty: message_ is the message
};

// The arguments of one call of a host function, by position (0 to size() - 1).
// Valid only during the call. An accessor asked for an argument that is not
// there or not of its kind gives 0 or an empty text, and the call then fails
// with error 23 ("Error in parameters built-in function") once the function
// returns, as the built-ins do; fail() makes it fail with a code of the host's
// choosing. Nothing here throws.
class YBASIC_API args {
public:
    args(const args&) = delete;
    args& operator=(const args&) = delete;

    int size() const;
    // FLOAT_TYPE, INT_TYPE or STRING_TYPE; NO_VALUE for a position that is no argument.
    int type(int k) const;
    // A float or an int argument, as a float.
    float number(int k) const;
    // An int argument, or a float one converted as assigning it to an int
    // variable does (toward zero; NaN and values beyond the range give -2147483648).
    std::int32_t integer(int k) const;
    // A string argument's characters.
    std::string_view text(int k) const;
    // Any argument's source text as the program wrote it.
    std::string_view source(int k) const;
    // A host gets any argument's value as PRINT writes it ("7", "0.333333", a string's characters).
    std::string printed(int k) const;
    // The call fails with this error code once the function returns; its result is dropped.
    void fail(int error_code) const;
    // A host gets its own message logged: fail(error_code), and the outcome's
    // message() is `message` (an empty one: the code's own message).
    void fail(int error_code, std::string_view message) const;
    // The interpreter making the call, for set, get and the other host access.
    interpreter& caller() const;

private:
    friend class interpreter;
    args(const void* call, interpreter* caller) : call_(call), caller_(caller) {}
    // Records a fault of an accessor: the first one decides the error code.
    void fault(int error_code) const;
    // `present`; error 23 is recorded when it is false.
    bool wanted(bool present) const;

    const void* call_;
    interpreter* caller_;
    mutable int failure_ = 0;
    mutable std::string failure_message_;  // fail's text, with the failure it goes with
};

// Where the program stands, as interpreter::where gives it.
struct place {
    std::string program;       // the name its program was loaded under; may be empty
    std::int64_t offset = -1;  // bytes from the start of that program's text; -1: no place
    int line = 0;              // from 1; 0 where the place lies on no line (the end of the text)
    int column = 0;            // in bytes, from 1; 0 with line 0
};

// The three lines of the console's stop report, as interpreter::report gives them.
struct report_lines {
    std::string before;   // the line before the current one
    std::string current;  // the line where the program stands (after an error, the faulty one)
    std::string after;    // the line after it
};

// One scalar or array during interpreter::visit_variables, and valid only
// then. A scalar has one value (k = 0), an array one per element in linear
// order, the first index varying fastest. An accessor asked for a value that
// is not there or not of its kind gives 0 or an empty text.
class YBASIC_API variable {
public:
    variable(const variable&) = delete;
    variable& operator=(const variable&) = delete;

    std::string_view name() const;
    bool is_array() const;
    // FLOAT_TYPE, INT_TYPE or STRING_TYPE (an array's element type); NO_VALUE when it holds none.
    int type() const;
    // The number of sizes DIM gave (0 for a scalar), and each of them.
    int dimensions() const;
    std::uint32_t size(int d) const;
    // The number of values: 1 for a scalar, the element count for an array.
    std::uint32_t count() const;
    // One value's type, as type() gives it for the variable.
    int type(std::uint32_t k) const;
    // A number value as a float.
    float number(std::uint32_t k) const;
    // An int value, or a float one converted as assigning it to an int variable does.
    std::int32_t integer(std::uint32_t k) const;
    // A string value's characters.
    std::string_view text(std::uint32_t k) const;
    // The value as PRINT writes it ("7", "0.333333", a string's characters).
    std::string printed(std::uint32_t k) const;

private:
    friend class interpreter;
    variable(const void* entry, bool array) : entry_(entry), array_(array) {}
    // The value at k, or null.
    const void* value(std::uint32_t k) const;

    const void* entry_;
    bool array_;
};

class YBASIC_API interpreter {
public:
    // A new engine: output to the standard output and input from the standard
    // input as the console does them (each PRINT statement's text written when
    // it ends, one word read for each INPUT statement), the built-in functions
    // registered, nothing loaded.
    interpreter();
    // Inside one of its own callbacks, destroying (or move-assigning) the
    // handle lets its engine go only when that call returns: the run stops
    // with INTERRUPTEND before its next statement and no callback of the
    // host is called any more.
    ~interpreter();
    // The engine moves with the handle; the moved-from handle builds a new
    // engine the next time it is used (request_stop on it does nothing).
    interpreter(interpreter&& other) noexcept;
    interpreter& operator=(interpreter&& other) noexcept;
    interpreter(const interpreter&) = delete;
    interpreter& operator=(const interpreter&) = delete;

    // Where PRINT writes: called with each PRINT statement's text when the
    // statement ends (and with what is pending when a run stops, fails or
    // waits for input). An empty function drops the output.
    void set_output(callback<void(std::string_view)> write);
    // What INPUT reads: called once for each INPUT statement (not INPUT #)
    // with an empty string to fill with the answers; false means the input
    // has ended. An empty function is an input that has ended.
    void set_input(callback<bool(std::string&)> read);

    // Loads a program the interpreter keeps until reset. Several programs may
    // be loaded; they share labels and DATA, and run starts at the first one.
    outcome load_text(std::string text, std::string name = {});
    // Loads a program file; its path is its name.
    outcome load_file(std::string path);
    // Runs from where the program stands until it stops or fails.
    outcome run();
    // Runs the subroutine at `label` as GOSUB would, until its RETURN comes
    // back to the host (RETURNEND) or it stops early; the program keeps its place.
    // An unknown label (error 12) or the GOSUB limit reached (103) is the
    // call's own error: no program, line or column, and report() gives three
    // empty lines until the next load, run or call.
    outcome call(std::string_view label);
    // The next run starts again at the beginning of the first program, with
    // variables, functions and settings kept. False when refused: called from
    // a host function of this interpreter while it runs.
    bool restart();
    // Discards the programs and everything they made (variables, arrays,
    // labels, DATA, files, bindings); keeps functions and settings. False when
    // refused, as restart.
    bool reset();

    // On: END and STOP close the program's files and keep its variables,
    // arrays and the rest of its state for the host to read (get,
    // visit_variables). Off, the default: they discard them as reset does
    // (labels and DATA are read again when a call or restart needs them).
    void set_keep_state_on_end(bool keep);

    // Statements from the host (a REPL's line, a debugger's evaluate): runs
    // one or more lines against the live program state (variables, arrays,
    // labels, DATA, open files) as a program of their own, to its end
    // (ENDFILEEND). Its errors are placed in the text, named `name`; a GOSUB
    // from it into a loaded program returns to it; the program keeps its
    // place, and the next run goes on there. A stop on the way ("@", a
    // budget, request_stop, END) ends it with that stop code; step mode and
    // breaks do not stop it. Works with nothing loaded. Error 108 from inside
    // a callback of this interpreter.
    outcome execute(std::string_view statements, std::string name = {});

    // Snapshots: a paused program saved as bytes and resumed later, in this
    // process or another. snapshot() works between runs, after any stop or
    // error; it holds the variables and arrays, the place in each program,
    // FOR and GOSUB records (those of call too), the DATA pointer, the random
    // generator's state, the END state, step mode and breaks, and a hash of
    // each loaded program's text. No value when refused: inside a callback,
    // while the program has a file open, or while a stop left a statement
    // half done for the next run to finish (the overload says why: error
    // 108, 112 or 113). Bindings, host functions, hooks and the sandbox settings
    // are the host's and are not saved.
    std::optional<std::string> snapshot();
    outcome snapshot(std::string& bytes);
    // Takes a snapshot up in an interpreter that has the same programs
    // loaded in the same order: its program state is replaced (files closed,
    // bindings dropped: bind again) and the next run goes on where the
    // snapshot's program stood. Error 110 for bytes that are not a whole
    // snapshot of this format, 111 when the programs differ; either leaves
    // everything as it was. Error 107 when the values do not fit the memory
    // budget, which leaves the program state discarded as STOP does.
    outcome restore(std::string_view bytes);

    // Registers a host function the program calls by `name` (the name taken
    // as given: case and "%" or "$" ending included). `function` is called as
    // function(const args&) and its return type chooses the result: a
    // floating type a float function, an integer of at most 32 bits an int
    // function, a std::string (or what converts to one) a string function.
    // True when a function of the same name was replaced.
    template <class F>
    bool add_function(std::string_view name, F function);

    // The standard library: the string, number and file functions MID$,
    // LEFT$, RIGHT$, CHR$, ASC%, INSTR%, UCASE$, LCASE$, TRIM$, REPEAT$, STR$,
    // VAL, MOD%, MIN, MAX, ROUND, FIX%, FORMAT$ and EOF% (docs/language.md).
    // Off until called, so a program may use those names for variables; once
    // on, they are functions until the interpreter is destroyed (reset keeps
    // them). A function the host registered under one of the names is replaced.
    void enable_standard_library();

    // The program's variable of this name (a float name, or an int name with
    // "%") reads and writes `storage` directly until reset or a new binding of
    // the name. False when the name is no such variable name.
    bool bind(std::string_view name, float& storage);
    bool bind(std::string_view name, std::int32_t& storage);

    // Host access by the text the program would write ("TOTAL", "N%",
    // "GRID(2, 3)"): set creates a scalar for a new name and converts the
    // value as an assignment does; get converts the variable's value to T
    // (float, double, std::int32_t, std::int64_t or std::string; a number for
    // a number, a text for a string). False, or no value, when the text names
    // no variable (get: no defined variable) or the value does not fit. A
    // text is stored whole; one with a NUL byte inside it, or beyond the
    // memory budget, gives false and stores (or creates) nothing.
    bool set(std::string_view name, float value);
    bool set(std::string_view name, double value);
    bool set(std::string_view name, std::int32_t value);
    bool set(std::string_view name, std::int64_t value);
    bool set(std::string_view name, std::string_view value);
    bool set(std::string_view name, const char* value) {
        return set(name, value != nullptr ? std::string_view(value) : std::string_view());
    }
    bool set(std::string_view name, char value) = delete;
    bool set(std::string_view name, bool value) = delete;
    template <class T>
    std::optional<T> get(std::string_view name);

    // --- arrays from the host ---
    // Array names are plain names ("GRID", "N%", "S$"), and indices count from
    // 1 as the program writes them; elements are in visit_variables' linear
    // order, the first index varying fastest.
    // A host gets an array made as DIM makes it (one size per dimension, 1 to
    // 20 of them, each at least 1; an array of the same name replaced). False,
    // and nothing changed, for a name that cannot name an array (a scalar's, a
    // keyword, a function) or sizes DIM refuses or the memory budget cannot
    // hold, and for replacing an array from inside a host function or hook.
    bool dim(std::string_view name, std::initializer_list<std::int32_t> sizes) {
        return dim(name, sizes.begin(), sizes.size());
    }
    bool dim(std::string_view name, const std::int32_t* sizes, std::size_t count);
    // A host gets one element written by its indices, converted as an
    // assignment converts; false when there is no such array or element, or
    // for the value set(name, value) refuses.
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, float value);
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, double value);
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, std::int32_t value);
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, std::int64_t value);
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, std::string_view value);
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, const char* value) {
        return set(name, indices, value != nullptr ? std::string_view(value) : std::string_view());
    }
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, char value) = delete;
    bool set(std::string_view name, std::initializer_list<std::int32_t> indices, bool value) = delete;
    // A host gets one element read by its indices as get<T>(name) reads a variable.
    template <class T>
    std::optional<T> get(std::string_view name, std::initializer_list<std::int32_t> indices);
    // A host moves `count` elements from linear index `first` on in one call,
    // from or into its own contiguous values, converted as an assignment
    // converts a number (a float into an int array toward zero). False, and
    // nothing written, when there is no such array, the run passes its last
    // element, numbers and strings are mixed, or a text has a NUL byte inside
    // it or is beyond the memory budget.
    bool set_array(std::string_view name, const float* values, std::size_t count, std::size_t first = 0);
    bool set_array(std::string_view name, const std::int32_t* values, std::size_t count, std::size_t first = 0);
    bool set_array(std::string_view name, const std::string* values, std::size_t count, std::size_t first = 0);
    bool set_array(std::string_view name, const std::string_view* values, std::size_t count,
                   std::size_t first = 0);
    bool get_array(std::string_view name, float* values, std::size_t count, std::size_t first = 0);
    bool get_array(std::string_view name, std::int32_t* values, std::size_t count, std::size_t first = 0);
    bool get_array(std::string_view name, std::string* values, std::size_t count, std::size_t first = 0);

    // Calls visit(name, type, is_array) for every scalar and array of the program.
    void for_each_variable(const callback<void(std::string_view name, int type, bool is_array)>& visit);
    // A host gets every scalar and array with its sizes and values, in for_each_variable's order.
    void visit_variables(const callback<void(const variable&)>& visit);

    // Sandbox and budgets.
    // Most bytes the program's arrays may hold (and characters a string may
    // reach); beyond it error 107. Default 1 GiB; 0: no budget.
    void set_memory_budget(std::uint64_t bytes);
    // Most statements one run or call executes before INTERRUPTEND; 0 (the default): no limit.
    void set_statement_budget(std::uint64_t count);
    // The run stops with INTERRUPTEND before its next statement, or inside a
    // long one, which the next run finishes without doing anything twice.
    // Safe from any thread and from a signal handler.
    void request_stop() noexcept;
    // A host's callback gets the run ended with INTERRUPTEND before the next statement (outside a run: nothing).
    void request_pause() noexcept;
    // Off: OPEN and KILL fail with error 106 before touching any file. Default on.
    void set_file_access(bool allowed);
    // On: INPUT takes only number literals and quoted strings. Default off.
    void set_input_literals_only(bool only);

    // Weight and limits. A new interpreter takes about 25 KiB; the texts
    // load_text keeps and the buffers of load_file are charged to the memory
    // budget (error 107 at the load), as long as they are kept (until reset).
    // A host gets the decoded-token cache held to this many bytes: allocated
    // small when first used and grown as the program's loops refill it (default 1 MiB); 0 turns it off.
    void set_token_cache_size(std::size_t bytes);
    // A host gets the compiled-statement cache held to this many bytes,
    // allocated and grown as the token cache (default 256 KiB); 0 turns it off.
    void set_statement_cache_size(std::size_t bytes);
    // A host gets at most this many files open at once, BASIC files and the
    // files load_file keeps together: OPEN of a new number or load_file
    // beyond it fails with error 109 ("Too many open files"). Default 64; 0: no limit.
    void set_open_file_limit(std::uint32_t files);
    // A host gets nested expressions held to this many bytes of native stack
    // before error 105 (default 224 KiB; 0: only the nesting limit), to set
    // well below the stack of a small thread the interpreter runs on.
    void set_stack_limit(std::size_t bytes);

    // Debugging aids; a breakpoint character "@" in the program text always
    // stops the run with BREAKPOINTEND.
    // On: the run stops at every line end with EOLEND.
    void set_step_mode(bool on);
    // The run stops before (BREAKBEFOREOPERATOR) and after
    // (BREAKAFTEROPERATOR) each statement of this keyword ("PRINT", "GOTO").
    // False for a word that is no statement keyword.
    bool set_break(std::string_view keyword, bool before, bool after);
    // A host gets hook(false) before and hook(true) after each statement of this keyword (false: no keyword).
    bool set_statement_hook(std::string_view keyword, callback<void(bool after)> hook);
    // A host gets where the program stands: where the next run goes on, or in a hook the statement's place.
    place where();
    // A host gets the three lines of the console's stop report around where the program stands.
    report_lines report();
    // A host gets how many GOSUBs (those of call included) have not returned yet.
    int call_depth() const;

private:
    struct impl;
    // The engine, built anew for a moved-from handle.
    impl& state();

    bool add_float(std::string_view name, callback<float(const args&)> function);
    bool add_int(std::string_view name, callback<std::int32_t(const args&)> function);
    bool add_string(std::string_view name, callback<std::string(const args&)> function);
    std::optional<float> get_float(std::string_view name);
    std::optional<double> get_double(std::string_view name);
    std::optional<std::int32_t> get_int(std::string_view name);
    std::optional<std::int64_t> get_int64(std::string_view name);
    std::optional<std::string> get_string(std::string_view name);
    // get<T>(name, indices): the element's value, as get_float and the others give a variable's.
    std::optional<float> get_float(std::string_view name, std::initializer_list<std::int32_t> indices);
    std::optional<std::int32_t> get_int(std::string_view name, std::initializer_list<std::int32_t> indices);
    std::optional<std::string> get_string(std::string_view name, std::initializer_list<std::int32_t> indices);

    impl* impl_;  // owned; null in a moved-from handle
};

template <class F>
bool interpreter::add_function(std::string_view name, F function) {
    static_assert(std::is_invocable_v<F&, const args&>,
                  "a host function is called as function(const ybasic::args&)");
    using result = std::decay_t<std::invoke_result_t<F&, const args&>>;
    // A null function pointer or an empty std::function could never be called.
    if constexpr (can_be_empty_v<F>) {
        if (!static_cast<bool>(function)) return false;
    }
    if constexpr (std::is_floating_point_v<result>) {
        return add_float(name,
                         [f = std::move(function)](const args& a) mutable { return static_cast<float>(f(a)); });
    } else if constexpr (std::is_integral_v<result>) {
        static_assert(
            sizeof(result) < sizeof(std::int32_t) ||
                (sizeof(result) == sizeof(std::int32_t) && std::is_signed_v<result>),
            "an int function returns a value that fits std::int32_t (convert wider integers explicitly)");
        return add_int(
            name, [f = std::move(function)](const args& a) mutable { return static_cast<std::int32_t>(f(a)); });
    } else if constexpr (std::is_convertible_v<result, const char*>) {
        // A C text; a null one is the empty string.
        return add_string(name, [f = std::move(function)](const args& a) mutable {
            const char* text = f(a);
            return text != nullptr ? std::string(text) : std::string();
        });
    } else {
        static_assert(std::is_convertible_v<result, std::string>,
                      "a host function returns a floating type, an integer or a std::string");
        return add_string(name, [f = std::move(function)](const args& a) mutable { return std::string(f(a)); });
    }
}

template <class T>
std::optional<T> interpreter::get(std::string_view name) {
    if constexpr (std::is_same_v<T, float>)
        return get_float(name);
    else if constexpr (std::is_same_v<T, double>)
        return get_double(name);
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return get_int(name);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return get_int64(name);
    else {
        static_assert(std::is_same_v<T, std::string>,
                      "get reads a float, double, std::int32_t, std::int64_t or std::string");
        return get_string(name);
    }
}

// --- Version ---------------------------------------------------------------------
// The version this header belongs to, and version() the one of the library a
// host runs against: a host built against one release and linked (shared) with
// another can tell them apart. The numbers are the build's project version;
// configuring refuses a header whose constants differ from it.
inline constexpr int version_major = 2;
inline constexpr int version_minor = 0;
inline constexpr int version_patch = 0;
inline constexpr std::string_view version_text = "2.0.0";

// A release's version: MAJOR.MINOR.PATCH, as numbers and as text. (The fields
// are not named major and minor: <sys/sysmacros.h> defines those as macros.)
struct version_info {
    int major_number;
    int minor_number;
    int patch_number;
    std::string_view text;  // "MAJOR.MINOR.PATCH"; a static text
};

// A host gets the version of the library it runs with.
YBASIC_API version_info version() noexcept;

template <class T>
std::optional<T> interpreter::get(std::string_view name, std::initializer_list<std::int32_t> indices) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        const std::optional<float> value = get_float(name, indices);
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        const std::optional<std::int32_t> value = get_int(name, indices);
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else {
        static_assert(std::is_same_v<T, std::string>,
                      "get reads a float, double, std::int32_t, std::int64_t or std::string");
        return get_string(name, indices);
    }
}

// --- Reading and checking a program text without running it -----------------
// The tools beside the engine (the console's --check, the language server) use
// these; each reads the text with the engine's own token reader and rules.

// What a token of read_tokens is.
enum token_type : int {
    KEYWORD_TOKEN = 0,  // a statement keyword, or THEN, TO and STEP; the words of OPEN within it
    FUNCTION_TOKEN,     // the name of a built-in function
    NAME_TOKEN,         // any other name: a variable or an array
    LABEL_TOKEN,        // a label at a line's start, or the label after GOTO or GOSUB
    NUMBER_TOKEN,       // a number as the program text gives it (12, 0x1F, 1.5)
    STRING_TOKEN,       // a string with its quotes; it may run over several lines
    SYMBOL_TOKEN,       // one of + - * / ^ = ( ) ; , < > #
    LINE_END_TOKEN,     // a line end (CR, LF, CR LF or LF CR)
    BREAKPOINT_TOKEN,   // the breakpoint character @
    COMMENT_TOKEN,      // the text after REM to its line end, in one token
    BAD_TOKEN           // a colon or a backslash where a token should begin (the text does not load)
};

// One token of a program text, as the engine reads it.
struct token {
    int type = NAME_TOKEN;          // a token_type
    std::int64_t offset = 0;        // bytes from the start of the text to the token's first byte
    std::int64_t length = 0;        // bytes; a label's colon included
    int line = 0;                   // from 1; a carriage return and line feed end one line
    int column = 0;                 // in bytes, from 1
    bool label_definition = false;  // a LABEL_TOKEN that defines its label (at a line's start)
    bool in_data = false;           // an item of a DATA statement
};

// A host gets the tokens of a program text, up to the first one that does not load.
YBASIC_API std::vector<token> read_tokens(std::string_view text);
// A host gets the text with its blanks normalised and its meaning kept: one
// blank between tokens, none inside parentheses, before a separator, after a
// unary sign or a "#", or within a two-character relation; no blank at a
// line's end; indentation, line ends, strings and comments as they are. No
// value when the text does not load.
YBASIC_API std::optional<std::string> format(std::string_view text);
// A host gets the statement keywords and THEN, TO and STEP, as the engine spells them.
YBASIC_API std::vector<std::string> keywords();
// A host gets the names of the built-in functions, in alphabetical order.
YBASIC_API std::vector<std::string> builtin_functions();
// A host gets the names enable_standard_library adds, in alphabetical order
// (to pass to check as host functions where the library is on).
YBASIC_API std::vector<std::string> standard_library_functions();

// One finding of check.
struct diagnostic {
    bool error = false;       // an error loading would raise (the program does not run); else a warning
    std::string code;         // "E" and the error code for an error ("E57"), "W" and a number for a warning ("W3")
    std::string message;      // the error's message, or what the trap does and how to avoid it
    std::string program;      // the name the text was checked under; may be empty
    int line = 0;             // from 1
    int column = 0;           // in bytes, from 1
    std::int64_t offset = 0;  // bytes from the start of the text
    std::int64_t length = 0;  // bytes of the text the finding is about, at least 1
};

// One program of several that are checked as loaded together.
struct program_source {
    std::string text;
    std::string name;
};

// A host gets the load errors of a program text (with their places) and
// warnings for the dialect's silent traps, without running it.
YBASIC_API std::vector<diagnostic> check(std::string_view text, std::string name = {});
// The same for programs loaded together in this order (labels and DATA are
// shared), with the names of the functions the host registers beside the built-ins.
YBASIC_API std::vector<diagnostic> check(const std::vector<program_source>& programs,
                                         const std::vector<std::string>& host_functions = {});

}  // namespace ybasic

#undef YBASIC_API
