// The host's surface of the engine: registering functions, and reading and
// writing the program's variables and arrays. These are members of yb_ybasic,
// listed apart so that a host reads what it may call in one short file; this
// file is included once, inside the class (engine/yb_engine.h), and is no
// header of its own.
#ifndef YBASIC_ENGINE_YB_ENGINE_H
#error "engine/yb_host_access.h is part of the class yb_ybasic: include engine/yb_engine.h"
#endif
// Indented as the class body it belongs to, which a formatter cannot see here.
// clang-format off

    // --- registration -------------------------------------------------------------
    // Registration; true when a function of the same name was replaced.
    bool add_apif(const char* name, yb_callback_float callback);
    bool add_apii(const char* name, yb_callback_int callback);
    // The string callback's NUL-terminated result is taken by the bounded
    // copy: at most 4095 characters (a typed function's std::string is kept whole).
    bool add_apic(const char* name, yb_callback_string callback, std::int32_t nodelete);
    // Typed registration: `function` is any callable (a lambda with captures,
    // a function object, a function pointer), called as function(engine, args)
    // with the arguments in call order (yb_args) and owned by the registered
    // function until it is replaced or the engine is destroyed. It returns a
    // float (or any number) for add_float_function, an integer for
    // add_int_function, a std::string or a C text (null: empty) for
    // add_string_function. The name's ending decides nothing, as above. True
    // when a function of the same name was replaced; a null name, function
    // pointer or empty std::function registers nothing and gives false.
    template <class F>
    bool add_float_function(const char* name, F function) {
        return add_typed_function<float>(name, std::move(function));
    }
    template <class F>
    bool add_int_function(const char* name, F function) {
        return add_typed_function<std::int32_t>(name, std::move(function));
    }
    template <class F>
    bool add_string_function(const char* name, F function) {
        return add_typed_function<std::string>(name, std::move(function));
    }

    // A host gets the standard library: MID$, LEFT$, RIGHT$, CHR$, ASC%,
    // INSTR%, UCASE$, LCASE$, TRIM$, REPEAT$, STR$, VAL, MOD%, MIN, MAX,
    // ROUND, FIX%, FORMAT$ and EOF% registered (docs/language.md). Off until
    // called, so the names stay free for variables; reset keeps them.
    void enable_standard_library();

    // --- host access to variables (functions/host_variables.cpp) ------------------
    // The character types, which writevar refuses, and the integer types up to
    // 64 bits it takes (signed and unsigned char among them, as std::int8_t).
    template <class T>
    static constexpr bool host_character = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
                                           std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;
    template <class T>
    static constexpr bool host_integer = std::is_integral_v<T> && !host_character<T> && sizeof(T) <= 8 &&
                                         !std::is_same_v<T, std::int32_t>;

    // Host access to the program's variables, by the text the program would write.
    // The text must be exactly one variable or one array element, blanks
    // around it aside: anything after the reference, an element of an array
    // that does not exist or a text that names no variable gives false and
    // creates nothing. Each writevar converts the value to the variable's type
    // as an assignment does and creates a scalar for a new name; each readvar
    // leaves the out-value untouched when it returns false.
    bool writevar(const char* name, float value);
    bool writevar(const char* name, const char* value);
    // An int written exactly to an int variable; a float variable gets it as a float.
    bool writevar(const char* name, std::int32_t value);
    // Rounded to float first, then written as the float overload writes it.
    bool writevar(const char* name, double value);
    // Any text, std::string too, kept whole; false, and nothing created or
    // stored, for a text with a NUL byte inside it. The const char* overload
    // takes a C text by the bounded copy: up to its NUL, at most 4095 characters.
    bool writevar(const char* name, std::string_view value);
    // Rounded to float first, as the double overload.
    bool writevar(const char* name, long double value);
    // Any other integer type: a value in the int range as the int overload
    // writes it, one beyond it as its nearest float, which an int variable
    // takes as a float out of its range: -2147483648.
    template <class Integer, std::enable_if_t<host_integer<Integer>, int> = 0>
    bool writevar(const char* name, Integer value) {
        if constexpr (std::is_signed_v<Integer>) {
            const long long wide = value;
            if (wide >= INT32_MIN && wide <= INT32_MAX) return writevar(name, static_cast<std::int32_t>(wide));
            return write_wide_integer(name, static_cast<double>(wide));
        } else {
            const unsigned long long wide = value;
            if (wide <= INT32_MAX) return writevar(name, static_cast<std::int32_t>(wide));
            return write_wide_integer(name, static_cast<double>(wide));
        }
    }
    // A character is no number: writevar("C$", 'A') does not compile.
    template <class Character, std::enable_if_t<host_character<Character>, int> = 0>
    bool writevar(const char* name, Character value) = delete;
    bool readvar(const char* name, float& value);
    // The float overload's value, widened.
    bool readvar(const char* name, double& value);
    // Any number, a float converted as assigning it to an int variable does;
    // false for a string variable.
    bool readvar(const char* name, std::int32_t& value);
    // The std::int32_t overload's value, widened.
    bool readvar(const char* name, std::int64_t& value);
    // A string variable's text; false for a number variable.
    bool readvar(const char* name, std::string& value);
    // A host gets a variable that is its own storage: the program's scalar of
    // that name reads and writes `storage` directly, until reset or until the
    // name is bound again (STOP and END keep it). A float name takes a float,
    // an int name ("%") an int; anything else is error 52. False, and nothing
    // bound, when the text is not exactly one variable name.
    bool bind_variable(const char* name, float& storage);
    bool bind_variable(const char* name, std::int32_t& storage);
    // A host gets every scalar and array of the program, for a variables
    // panel: visit(name, type code as identvar gives it, is_array), the
    // scalars first, then the arrays, each in name order.
    void for_each_variable(const std::function<void(std::string_view name, int type_code, bool is_array)>& visit);
    // A host gets its own pointer back in the eight-parameter callbacks; the
    // engine never uses it, and reset keeps it.
    void set_user_data(void* data) { user_data_ = data; }
    void* user_data() const { return user_data_; }
    std::int32_t identvar(const char* name);
    std::int32_t identarray(const char* name);
    const std::uint32_t* sizearray(const char* name, std::uint32_t& count);

    // --- arrays from the host (functions/host_arrays.cpp) -------------------------
    // Names are plain array names, without blanks inside or indices.
    // A host gets an array made as DIM makes it: one size per dimension, the
    // elements at their initial values, an array of the same name replaced
    // once the new one is complete. Errors as DIM raises them: 24 for a name
    // that cannot name an array (a scalar's, a keyword, a function, no name),
    // 31 for no size, 26 for more than 20, 29 for a size below 1, 59 beyond
    // array_limit, 107 beyond the memory budget, 108 for replacing an array
    // from inside a callback of this engine; nothing changes then.
    void dim_array(std::string_view name, const std::int32_t* sizes, std::size_t count);
    // A host gets one element's value slot by its indices, counted from 1 as
    // the program writes them (errors 58, 77 and 59 as the program's own
    // reference raises them); null when there is no array of that name.
    yb_var** element_slot(std::string_view name, const std::int32_t* indices, std::size_t count);
    // A host gets `count` elements from linear index `first` on (the first
    // index varying fastest) written from its own contiguous values, or read
    // into them, converted as an assignment converts a number (toward zero
    // into an int). False when there is no array of that name, and for a
    // text with a NUL byte inside it; error 32 when the run passes the
    // array's last element, 52 for numbers and strings mixed, 107 for texts
    // beyond the memory budget. Nothing is written when it fails.
    bool write_elements(std::string_view name, std::size_t first, const float* values, std::size_t count);
    bool write_elements(std::string_view name, std::size_t first, const std::int32_t* values, std::size_t count);
    bool write_elements(std::string_view name, std::size_t first, const std::string* values, std::size_t count);
    bool write_elements(std::string_view name, std::size_t first, const std::string_view* values,
                        std::size_t count);
    bool read_elements(std::string_view name, std::size_t first, float* values, std::size_t count);
    bool read_elements(std::string_view name, std::size_t first, std::int32_t* values, std::size_t count);
    bool read_elements(std::string_view name, std::size_t first, std::string* values, std::size_t count);
    // The array of this name, or null.
    yb_vararray* find_array(std::string_view name);

    // The value slot the text names, by the rule of writevar and readvar; the
    // write form creates a scalar for a new name. Null when it names no variable.
    // The slot owns its value: code that replaces it takes the old one out with
    // take_value and puts the new one in with store_value (values/yb_values.h),
    // and keeps the variable's class (the last character of its name).
    yb_var** find_slot_for_write(const char* name);
    yb_var** find_slot_for_read(const char* name);

// clang-format on
