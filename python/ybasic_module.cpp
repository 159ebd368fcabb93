// The Python module ybasic: ybasic::interpreter for Python programs. Results
// come back as Outcome objects, errors are raised as ybasic.Error with the
// program, line and column; PRINT and INPUT go through Python callables
// (sys.stdout and sys.stdin unless the program sets others), and host
// functions are Python callables. Texts cross as UTF-8; bytes that are not
// UTF-8 come back as surrogate escapes, as Python's own file names do.
#include <pybind11/eval.h>
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <ybasic/interpreter.h>

namespace py = pybind11;

namespace {

// Needs the GIL, like all code here that touches Python objects. A byte that is not UTF-8, such as
// 0xFF, becomes the lone surrogate U+DCFF, which bytes_of turns back into 0xFF, so a text survives
// the round trip unchanged.
py::str text_of(std::string_view bytes) {
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    // Python has already set its error here; error_already_set picks it up and carries it as a C++
    // exception.
    if (text == nullptr) throw py::error_already_set();
    // The decode call returned a new reference, so it is stolen; borrowing would add a second one
    // and leak the string.
    return py::reinterpret_steal<py::str>(text);
}

// The inverse of text_of. A surrogate outside the escape range U+DC80 to U+DCFF, such as U+D800,
// cannot be encoded and raises UnicodeEncodeError.
std::string bytes_of(const py::str& text) {
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (bytes == nullptr) throw py::error_already_set();
    // Ownership passes to the wrapper before the copy, so the Python object is released even if
    // making the string throws.
    py::bytes owned = py::reinterpret_steal<py::bytes>(bytes);
    return std::string(owned);
}

// What a run came to without an error.
struct stop_outcome {
    int stop = 0;         // the stop code; 0 after a load
    std::string name;     // the stop code's name ("ENDFILEEND"); empty after a load
    std::string program;  // where the run stands after a debugging stop
    int line = 0;
    int column = 0;
};

// The kinds a host function's result may have.
enum class result_kind { number, integer, text };

// The interpreter with the Python side's state: the callables, and a Python
// exception raised inside one of them while the engine ran, which is raised
// again once the engine has returned.
class python_interpreter {
public:
    // The engine's callbacks are installed once and read output_ and input_ on each use, so
    // set_output and set_input only swap a member. They capture this, so the object must stay at
    // its address while basic_ can call them.
    python_interpreter() {
        basic_.set_output([this](std::string_view text) { write(text); });
        basic_.set_input([this](std::string& answer) { return read(answer); });
    }

    void set_output(py::object write) { output_ = std::move(write); }
    void set_input(py::object read) { input_ = std::move(read); }

    // The one path for engine work that may run BASIC statements. It runs the operation without
    // the GIL, then turns the result into an Outcome or a Python exception. The operation must not
    // touch Python objects, so callers convert their arguments first.
    template <class Operation>
    stop_outcome attempt(Operation operation) {
        // Declared outside the inner block because it must outlive the released GIL: it is filled
        // without the lock and examined with it.
        ybasic::outcome result;
        {
            // Other Python threads can run while the engine works; call, write and read take the
            // GIL back for themselves. It is held again at the closing brace, before pending_ or
            // any Python object is used.
            py::gil_scoped_release released;
            result = operation(basic_);
        }
        // Checked before the result, because a failed callback also makes the engine fail or stop.
        // The caller should see the Python exception that caused this, not the engine's error that
        // followed from it.
        if (pending_) {
            py::error_already_set raised = std::move(*pending_);
            // Emptied before throwing; a leftover exception would make the callbacks of the next
            // run refuse to work and would be raised a second time.
            pending_.reset();
            raised.restore();
            throw py::error_already_set();
        }
        if (!result.ok()) raise_error(result);
        // The fields are copied into strings and ints of its own, so the Python object does not
        // depend on the engine's result.
        stop_outcome done;
        done.stop = result.stop_code();
        if (done.stop != 0) done.name = std::string(result.message());
        done.program = std::string(result.program());
        done.line = result.line();
        done.column = result.column();
        return done;
    }

    // Registers one of three lambdas that differ in their C++ return type, which has to be fixed
    // at compile time, while `kind` is known only at run time. The returned bool is the engine's
    // answer to the registration.
    bool add_function(const std::string& name, py::function function, result_kind kind) {
        // Copying a lambda then copies only the shared_ptr and leaves Python's reference count
        // alone, so it can be done without the GIL.
        auto shared = std::make_shared<py::function>(std::move(function));
        switch (kind) {
            case result_kind::number:
                return basic_.add_function(name, [this, shared](const ybasic::args& a) -> double {
                    return call(
                        *shared, a, [](const py::object& r) { return r.cast<double>(); }, 0.0);
                });
            case result_kind::integer:
                return basic_.add_function(name, [this, shared](const ybasic::args& a) -> std::int32_t {
                    return call(
                        *shared, a, [](const py::object& r) { return r.cast<std::int32_t>(); }, 0);
                });
            case result_kind::text: break;
        }
        return basic_.add_function(name, [this, shared](const ybasic::args& a) -> std::string {
            return call(
                *shared, a, [](const py::object& r) { return bytes_of(py::str(r)); }, std::string());
        });
    }

    // Direct access for short calls that need no attempt: the GIL stays held, and neither an
    // engine error nor a pending exception is raised. Anything that runs BASIC statements belongs
    // in attempt.
    ybasic::interpreter& basic() { return basic_; }

private:
    // Builds the exception object first, so that its attributes are filled, then sets it as
    // Python's current error and throws it on. The argument order must match Error.__init__ in the
    // module setup below.
    [[noreturn]] void raise_error(const ybasic::outcome& result) {
        py::object error_class = py::module_::import("ybasic").attr("Error");
        py::object error = error_class(result.describe(), result.error_code(), std::string(result.message()),
                                       std::string(result.program()), result.line(), result.column());
        PyErr_SetObject(error_class.ptr(), error.ptr());
        throw py::error_already_set();
    }

    // A host function's call from the engine: the arguments as Python values,
    // the result converted; a Python exception fails the call and is raised
    // again when the engine returns.
    template <class Convert, class Result>
    Result call(const py::function& function, const ybasic::args& a, Convert convert, Result fallback) {
        // Taken before pending_ is looked at and held through the catch blocks, since storing or
        // destroying a Python exception needs the GIL too.
        py::gil_scoped_acquire held;
        // Once one callback has raised, no further Python function is entered until attempt has
        // raised that exception; the first one is kept and not overwritten.
        if (pending_) {
            a.fail(23);
            return fallback;
        }
        try {
            py::tuple arguments(a.size());
            for (int k = 0; k < a.size(); ++k) {
                // Integers and strings keep their kind; any other type is passed as a float.
                const int type = a.type(k);
                if (type == ybasic::INT_TYPE)
                    arguments[static_cast<std::size_t>(k)] = py::int_(a.integer(k));
                else if (type == ybasic::STRING_TYPE)
                    arguments[static_cast<std::size_t>(k)] = text_of(a.text(k));
                else
                    arguments[static_cast<std::size_t>(k)] = py::float_(a.number(k));
            }
            // The conversion stands inside the try because it can fail as well. For an integer
            // function 3000000000 does not fit 32 bits and 2.5 is refused, both as cast_error. A
            // text function accepts any object through str(), so 5 gives "5" and None gives
            // "None".
            return convert(function(*arguments));
        } catch (py::error_already_set& raised) {
            pending_.emplace(std::move(raised));
        } catch (const py::cast_error&) {
            // The default constructor of error_already_set takes over Python's current error, so
            // the TypeError has to be set before the emplace.
            PyErr_SetString(PyExc_TypeError, "a ybasic host function returned a value of the wrong kind");
            pending_.emplace();
        }
        // Reached only after a caught exception. The fallback merely satisfies the return type;
        // the failure is what the engine is told.
        a.fail(23);
        return fallback;
    }

    // Output that arrives while an exception is pending is dropped, so nothing more is printed
    // after the callable has failed.
    void write(std::string_view text) {
        py::gil_scoped_acquire held;
        if (pending_) return;
        try {
            if (output_.is_none())
                py::module_::import("sys").attr("stdout").attr("write")(text_of(text));
            else
                output_(text_of(text));
        } catch (py::error_already_set& raised) {
            pending_.emplace(std::move(raised));
            // This callback returns nothing through which it could report a failure, so the engine
            // is asked to stop instead; attempt then raises the stored exception.
            basic_.request_stop();
        }
    }

    // Returns true with the answer set, or false with `answer` untouched when the input has ended
    // or the callable has raised.
    bool read(std::string& answer) {
        py::gil_scoped_acquire held;
        if (pending_) return false;
        try {
            py::object line = input_.is_none() ? py::module_::import("sys").attr("stdin").attr("readline")()
                                               : input_();
            if (line.is_none()) return false;
            std::string text = bytes_of(py::str(line));
            // Tested before the line ends are stripped, to tell the end of input from a blank
            // line: "" ends the input, while "\n" is stripped to an empty answer and returns true.
            // "12\r\n" gives "12".
            if (text.empty()) return false;  // readline at the end of the input
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            answer = std::move(text);
            return true;
        } catch (py::error_already_set& raised) {
            pending_.emplace(std::move(raised));
            // False alone would look like the end of the input, so a stop is requested as well.
            basic_.request_stop();
            return false;
        }
    }

    ybasic::interpreter basic_;
    // None means sys.stdout, looked up again on each write, so a program that replaces sys.stdout
    // redirects later output too. input_ treats sys.stdin the same way.
    py::object output_ = py::none();
    py::object input_ = py::none();
    // The first exception raised inside a callback, kept from there until attempt takes it out. It
    // is read and written only with the GIL held.
    std::optional<py::error_already_set> pending_;
};

// The kind of a variable's value by its name: "$" a string, "%" an int,
// anything else a float; an element by its array's name.
result_kind kind_of_name(std::string_view name) {
    // Without a parenthesis `open` is npos and the whole name is the base. "A$(3)" gives "A$", a
    // text; "N% (2)" gives "N% ", which loses its space and is an integer. An empty name counts as
    // a number.
    const std::size_t open = name.find('(');
    std::string_view base = name.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (!base.empty() && base.back() == '$') return result_kind::text;
    if (!base.empty() && base.back() == '%') return result_kind::integer;
    return result_kind::number;
}

// A host function's result kind: `result` (int, float or str) when given,
// else the function's return annotation, else the name's ending.
result_kind kind_of_function(const std::string& name, const py::function& function, const py::object& result) {
    py::object builtins = py::module_::import("builtins");
    // Accepts the type object itself or its name as a string, since annotations are strings under
    // `from __future__ import annotations`. Types are compared by identity, so bool and other
    // subclasses match nothing.
    auto kind_of = [&](const py::object& type) -> std::optional<result_kind> {
        if (type.is(builtins.attr("int")) || (py::isinstance<py::str>(type) && type.cast<std::string>() == "int"))
            return result_kind::integer;
        if (type.is(builtins.attr("float")) ||
            (py::isinstance<py::str>(type) && type.cast<std::string>() == "float"))
            return result_kind::number;
        if (type.is(builtins.attr("str")) || (py::isinstance<py::str>(type) && type.cast<std::string>() == "str"))
            return result_kind::text;
        return std::nullopt;
    };
    if (!result.is_none()) {
        if (auto kind = kind_of(result)) return *kind;
        // A given but unknown `result` is an error, while an unknown annotation below is passed
        // over in favour of the name.
        throw py::value_error("result must be int, float or str");
    }
    try {
        py::object annotation = py::module_::import("inspect").attr("signature")(function).attr(
            "return_annotation");
        // A function without a return annotation yields inspect's empty marker here, which matches
        // no kind, so the name decides for it as well.
        if (auto kind = kind_of(annotation)) return *kind;
    } catch (py::error_already_set&) {
        // A callable without a signature (a builtin): the name decides.
    }
    return kind_of_name(name);
}

// Builds Python objects inside the engine's visitor, so it must be called with the GIL held and
// not through attempt.
py::dict variables_of(ybasic::interpreter& basic) {
    py::dict found;
    basic.visit_variables([&](const ybasic::variable& v) {
        auto value = [&](std::uint32_t k) -> py::object {
            switch (v.type(k)) {
                case ybasic::INT_TYPE: return py::int_(v.integer(k));
                case ybasic::STRING_TYPE: return text_of(v.text(k));
                case ybasic::FLOAT_TYPE: return py::float_(v.number(k));
                default: return py::none();
            }
        };
        // A scalar is read as element 0. An array becomes one flat list in the engine's element
        // order, without its dimensions.
        if (!v.is_array()) {
            found[text_of(v.name())] = value(0);
            return;
        }
        py::list elements;
        for (std::uint32_t k = 0; k < v.count(); ++k) elements.append(value(k));
        found[text_of(v.name())] = elements;
    });
    return found;
}

}  // namespace

PYBIND11_MODULE(ybasic, m) {
    m.doc() = "ybasic, an embeddable BASIC interpreter";
    m.attr("__version__") = std::string(ybasic::version().text);

    // The error class is made in Python so that it is an ordinary exception
    // with its own attributes.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // A class takes its __module__ from this name, so tracebacks show the exception as
    // ybasic.Error.
    scope["__name__"] = "ybasic";
    py::exec(R"(
class Error(Exception):
    """An error of a BASIC program: its code, message and place."""
    def __init__(self, text, code, message, program, line, column):
        super().__init__(text)
        self.code = code
        self.message = message
        self.program = program
        self.line = line
        self.column = column
)",
             scope);
    // raise_error fetches the class from the module under this name each time it raises, so the
    // two must agree.
    m.attr("Error") = scope["Error"];

    // No constructor is bound and the fields are read-only, so Python code receives these objects
    // but cannot make or alter them.
    py::class_<stop_outcome>(m, "Outcome", "How a load, run, call or execute ended without an error.")
        .def_readonly("stop", &stop_outcome::stop, "the stop code (ybasic.ENDFILEEND, ...); 0 after a load")
        .def_readonly("name", &stop_outcome::name, "the stop code's name, as the console prints it")
        .def_readonly("program", &stop_outcome::program)
        .def_readonly("line", &stop_outcome::line, "where the program stands after a debugging stop; else 0")
        .def_readonly("column", &stop_outcome::column)
        .def("__repr__", [](const stop_outcome& o) {
            // Gives "Outcome(loaded)" after a load and, for a stop with a place, text such as
            // "Outcome(BREAKPOINTEND at 12:5)"; the place is left out when the line is 0.
            return "Outcome(" + (o.stop != 0 ? o.name : std::string("loaded")) +
                   (o.line > 0 ? " at " + std::to_string(o.line) + ":" + std::to_string(o.column) : "") + ")";
        });

    // The codes become plain Python ints, so a program can compare them directly with the `stop`
    // field of an Outcome.
    for (auto [name, code] : {std::pair{"ENDFILEEND", ybasic::ENDFILEEND},
                              {"ENDOPERATORDETECT", ybasic::ENDOPERATORDETECT},
                              {"EOLEND", ybasic::EOLEND},
                              {"BREAKPOINTEND", ybasic::BREAKPOINTEND},
                              {"NOLOADEND", ybasic::NOLOADEND},
                              {"BREAKBEFOREOPERATOR", ybasic::BREAKBEFOREOPERATOR},
                              {"BREAKAFTEROPERATOR", ybasic::BREAKAFTEROPERATOR},
                              {"INTERRUPTEND", ybasic::INTERRUPTEND},
                              {"RETURNEND", ybasic::RETURNEND}})
        m.attr(name) = static_cast<int>(code);

    using self = python_interpreter;
    // Loading, running, calling and executing go through attempt, which raises errors and lets
    // other threads run; the remaining methods use the engine directly or only change the Python
    // side's state.
    py::class_<self>(m, "Interpreter", "One BASIC interpreter: its programs, variables and functions.")
        .def(py::init<>())
        .def("set_output", &self::set_output, py::arg("write"),
             "write(text) is called with each PRINT statement's text; None: sys.stdout")
        .def("set_input", &self::set_input, py::arg("read"),
             "read() gives the answer for each INPUT statement, '' or None at the end; None: sys.stdin")
        .def(
            "load_text",
            [](self& s, py::str text, std::string name) {
                // Converted here because attempt runs its operation without the GIL. Taking a
                // py::str instead of a std::string lets bytes_of turn surrogate escapes back into
                // the original bytes.
                std::string program = bytes_of(text);
                // The text can be moved out because attempt calls its operation exactly once.
                return s.attempt([&](ybasic::interpreter& b) { return b.load_text(std::move(program), name); });
            },
            py::arg("text"), py::arg("name") = "")
        .def(
            "load_file",
            [](self& s, std::string path) {
                return s.attempt([&](ybasic::interpreter& b) { return b.load_file(path); });
            },
            py::arg("path"))
        .def("run", [](self& s) { return s.attempt([](ybasic::interpreter& b) { return b.run(); }); })
        .def(
            "call",
            [](self& s, std::string label) {
                return s.attempt([&](ybasic::interpreter& b) { return b.call(label); });
            },
            py::arg("label"))
        .def(
            "execute",
            [](self& s, py::str statements, std::string name) {
                // As in load_text, the Python string has to become bytes before the GIL is
                // released.
                std::string text = bytes_of(statements);
                return s.attempt([&](ybasic::interpreter& b) { return b.execute(text, name); });
            },
            py::arg("statements"), py::arg("name") = "")
        .def("restart", [](self& s) { return s.basic().restart(); })
        .def("reset", [](self& s) { return s.basic().reset(); })
        .def(
            "add_function",
            [](self& s, std::string name, py::function function, py::object result) {
                // Worked out before the function is moved from in the next statement, since its
                // signature is inspected here.
                const result_kind kind = kind_of_function(name, function, result);
                return s.add_function(name, std::move(function), kind);
            },
            py::arg("name"), py::arg("function"), py::arg("result") = py::none(),
            "function(*arguments) for the BASIC function `name`; its result is int, float or str by "
            "`result`, else by its return annotation, else by the name's ending")
        .def("__setitem__",
             [](self& s, const std::string& name, py::object value) {
                 bool done = false;
                 // Must come before the int test: Python's bool is a subclass of int, so True
                 // would otherwise be stored as 1.
                 if (py::isinstance<py::bool_>(value)) throw py::type_error("a BASIC variable holds no bool");
                 if (py::isinstance<py::int_>(value))
                     done = s.basic().set(name, value.cast<std::int64_t>());
                 else if (py::isinstance<py::float_>(value))
                     done = s.basic().set(name, value.cast<double>());
                 else if (py::isinstance<py::str>(value))
                     done = s.basic().set(name, bytes_of(value));
                 else
                     throw py::type_error("a BASIC variable holds an int, a float or a str");
                 // A false from the engine becomes KeyError, so an assignment never fails
                 // silently.
                 if (!done) throw py::key_error(name);
             })
        .def("__getitem__",
             [](self& s, const std::string& name) -> py::object {
                 // The name's ending picks the type asked of the engine: "A$" gives a str, "N%" an
                 // int and "X" a float, so a 3 stored in X reads back as 3.0. Each case without a
                 // value breaks out to the KeyError below.
                 switch (kind_of_name(name)) {
                     case result_kind::text:
                         if (auto v = s.basic().get<std::string>(name)) return text_of(*v);
                         break;
                     case result_kind::integer:
                         if (auto v = s.basic().get<std::int64_t>(name)) return py::int_(*v);
                         break;
                     case result_kind::number:
                         if (auto v = s.basic().get<double>(name)) return py::float_(*v);
                         break;
                 }
                 throw py::key_error(name);
             })
        .def(
            "variables", [](self& s) { return variables_of(s.basic()); },
            "every scalar and array: a dict of names to values (arrays as flat lists, first index fastest)")
        .def("set_memory_budget", [](self& s, std::uint64_t bytes) { s.basic().set_memory_budget(bytes); })
        .def("set_statement_budget", [](self& s, std::uint64_t count) { s.basic().set_statement_budget(count); })
        .def(
            "request_stop", [](self& s) { s.basic().request_stop(); },
            "the run stops with INTERRUPTEND before its next statement; safe from another thread")
        .def("set_file_access", [](self& s, bool allowed) { s.basic().set_file_access(allowed); })
        .def("set_input_literals_only", [](self& s, bool only) { s.basic().set_input_literals_only(only); })
        .def("set_keep_state_on_end", [](self& s, bool keep) { s.basic().set_keep_state_on_end(keep); })
        .def("set_step_mode", [](self& s, bool on) { s.basic().set_step_mode(on); })
        .def(
            "set_break",
            [](self& s, const std::string& keyword, bool before, bool after) {
                // With the defaults, naming only a keyword asks for a break before it and none
                // after it.
                return s.basic().set_break(keyword, before, after);
            },
            py::arg("keyword"), py::arg("before") = true, py::arg("after") = false)
        .def(
            "where",
            [](self& s) {
                const ybasic::place at = s.basic().where();
                // A plain tuple, so the engine's place type needs no Python class of its own.
                return py::make_tuple(at.program, at.line, at.column);
            },
            "(program, line, column) where the next run goes on");
}
